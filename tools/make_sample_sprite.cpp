// Turns the sample sprite's text (examples/sprite.txt) into a PNG: an indexed picture of its
// colours and one transparent entry for its clear pixels (the form the tool writes pictures in),
// so that the tool reads it as any user's picture of four shades.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/vt/picture_encoding.h"

namespace {

using tindre::platform::IndexedPicture;

int fail(const std::string& text) {
  std::fprintf(stderr, "make_sample_sprite: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: make_sample_sprite SOURCE.txt OUTPUT.png");
  std::ifstream in(argv[1]);
  if (!in) return fail(std::string(argv[1]) + ": cannot be read");
  IndexedPicture picture;
  std::map<char, std::uint8_t> entryOf{{'.', IndexedPicture::clearPixel}};
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // "X RRGGBB": the colour of the pixels drawn as X.
    if (line.size() == 8 && line[1] == ' ') {
      const unsigned long rgb = std::stoul(line.substr(2), nullptr, 16);
      entryOf[line[0]] = static_cast<std::uint8_t>(picture.colours.size());
      picture.colours.push_back({static_cast<std::uint8_t>(rgb >> 16),
                                 static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)});
      continue;
    }
    if (!rows.empty() && line.size() != rows.front().size())
      return fail("row " + std::to_string(rows.size() + 1) + " is not as wide as the first");
    rows.push_back(line);
  }
  if (rows.empty()) return fail("no rows");
  picture.width = static_cast<int>(rows.front().size());
  picture.height = static_cast<int>(rows.size());
  for (const std::string& row : rows) {
    for (const char c : row) {
      const auto found = entryOf.find(c);
      if (found == entryOf.end()) return fail(std::string("no colour for '") + c + "'");
      picture.pixels.push_back(found->second);
    }
  }
  const std::string png = tindre::platform::vt::pngOf(picture);
  std::ofstream out(argv[2], std::ios::binary);
  out << png;
  out.close();
  if (png.empty() || !out) return fail(std::string(argv[2]) + ": cannot be written");
  return 0;
}
