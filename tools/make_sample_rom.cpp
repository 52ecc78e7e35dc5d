// Writes a made-up ROM image to try the editor on: 128 KiB of zeros with a table of palette
// records at offset 0xAD45. Each record holds four 15-bit colours (5 bits each of blue, green and
// red), low byte first; the colours are generated, not taken from any real image.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t imageSize = 128 * 1024;
constexpr std::size_t tableOffset = 0xAD45;
constexpr int records = 386;

std::uint16_t colour(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;  // a fixed generator, so every build makes the same file
  return static_cast<std::uint16_t>((state >> 9) & 0x7FFF);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_rom OUTPUT\n");
    return 2;
  }
  std::vector<unsigned char> image(imageSize, 0);
  std::uint32_t state = 0x7124D8Eu;
  for (int record = 0; record < records; ++record) {
    for (int c = 0; c < 4; ++c) {
      const std::uint16_t value = colour(state);
      const std::size_t at = tableOffset + 8 * record + 2 * c;
      image[at] = static_cast<unsigned char>(value & 0xFF);
      image[at + 1] = static_cast<unsigned char>(value >> 8);
    }
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
