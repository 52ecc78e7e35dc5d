// PNG files read through stb_image, with the container's chunks walked here first:
// the header's size is checked before anything is decoded, the image data's unpacked size is
// bounded, and an indexed picture's entries are recovered, which stb_image expands to colours.
#include "picture/png_codec.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "palette/crc32.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// This has to be defined before the include, since stb_image reads it as its implementation is
// compiled.
#define STBI_MAX_DIMENSIONS 256
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace tindre::picture {
namespace {

// The decoder's limit and the one headerOf tests must agree; changing one alone stops the build.
static_assert(STBI_MAX_DIMENSIONS == PngLimits::maxSide);

constexpr std::array<std::uint8_t, 8> signature{137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::uint8_t indexedColourType = 3;

// Needs four bytes from at on, which the callers check. The casts come before the shifts because a
// byte would otherwise be shifted as a signed int. Bytes 0, 0, 1, 0 give 256.
std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

void appendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Views into the file's bytes, not copies: a chunk is valid only while those bytes are.
struct Chunk {
  std::string_view type;
  std::span<const std::uint8_t> data;
  std::span<const std::uint8_t> whole;  // length, type, data and CRC
};

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t depth = 0;
  std::uint8_t colourType = 0;
};

// The chunks up to IEND, or why the file is not a PNG that can be walked.
std::variant<std::vector<Chunk>, std::string> chunksOf(std::span<const std::uint8_t> bytes) {
  // The size is tested first, so the comparison cannot read past a shorter file.
  if (bytes.size() < signature.size() || !std::equal(signature.begin(), signature.end(), bytes.begin()))
    return std::string("not a PNG");
  std::vector<Chunk> chunks;
  std::size_t at = signature.size();
  // Runs at least once, so a list that is returned has a first chunk, which headerOf relies on.
  // Bytes after IEND are not looked at.
  while (chunks.empty() || chunks.back().type != "IEND") {
    // Twelve bytes are the least a chunk takes: length, type and CRC of four each. Since at never
    // passes the end, the subtraction cannot wrap.
    if (bytes.size() - at < 12) return std::string("damaged PNG: it ends before its last chunk");
    const std::uint32_t length = bigEndian32(bytes, at);
    // The length comes from the file, so it is compared with what is left: in 100 bytes at
    // position 8, 92 are left and a length up to 80 passes.
    if (length > bytes.size() - at - 12) return std::string("damaged PNG: a chunk runs past its end");
    const auto* type = reinterpret_cast<const char*>(bytes.data() + at + 4);
    chunks.push_back({std::string_view(type, 4), bytes.subspan(at + 8, length),
                      bytes.subspan(at, length + 12)});
    at += length + 12;
  }
  return chunks;
}

std::variant<Header, std::string> headerOf(const std::vector<Chunk>& chunks) {
  if (chunks.front().type != "IHDR" || chunks.front().data.size() != 13)
    return std::string("damaged PNG: it does not start with its header");
  const auto data = chunks.front().data;
  // Width and height are the first two 4-byte numbers, depth and colour type the bytes after them.
  Header header{bigEndian32(data, 0), bigEndian32(data, 4), data[8], data[9]};
  if (header.width == 0 || header.height == 0) return std::string("damaged PNG: it has no pixels");
  if (header.width > PngLimits::maxSide || header.height > PngLimits::maxSide) {
    const std::string side = std::to_string(PngLimits::maxSide);
    return "too large: " + std::to_string(header.width) + "x" + std::to_string(header.height) +
           " pixels; a sprite is at most " + side + "x" + side;
  }
  return header;
}

// The image data must unpack into the room a sprite can need: a small file that unpacks to far
// more is refused here, before the decoder sizes its buffers by what it finds.
std::optional<std::string> checkImageData(const std::vector<Chunk>& chunks) {
  // PNG may split one compressed stream over several IDAT chunks at any byte, so they are joined
  // before unpacking.
  std::vector<std::uint8_t> packed;
  for (const Chunk& chunk : chunks)
    if (chunk.type == "IDAT") packed.insert(packed.end(), chunk.data.begin(), chunk.data.end());
  if (packed.empty()) return "damaged PNG: it has no image data";
  // The room is fixed and does not grow: a stream that needs more fails. The unpacked bytes are
  // then dropped, as only whether they fit matters here.
  std::vector<char> room(PngLimits::maxInflated);
  const int unpacked = stbi_zlib_decode_buffer(room.data(), static_cast<int>(room.size()),
                                               reinterpret_cast<const char*>(packed.data()),
                                               static_cast<int>(packed.size()));
  // A negative result covers both a broken stream and one too large for the room, hence one
  // message for the two.
  if (unpacked < 0) return "damaged PNG: its image data does not unpack to a sprite's size";
  return std::nullopt;
}

// To be called right after the failed decoding, as stb_image keeps only its latest reason.
std::string refusalOfDecoder() {
  const char* reason = stbi_failure_reason();
  return std::string("damaged PNG: ") + (reason ? reason : "unreadable");
}

// The pixels as stb_image gives them, in `channels` 8-bit channels each.
std::variant<std::vector<std::uint8_t>, std::string> decodePixels(std::span<const std::uint8_t> bytes,
                                                                 const Header& header, int channels) {
  int width = 0;
  int height = 0;
  // Receives the file's own channel count, which can differ from the count asked for; the pixels
  // come in the latter.
  int found = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &found, channels);
  if (!pixels) return refusalOfDecoder();
  // Copied so that stb_image's buffer can be freed here and the caller owns a plain vector.
  std::vector<std::uint8_t> copy(pixels, pixels + static_cast<std::size_t>(width) * height * channels);
  stbi_image_free(pixels);
  // The callers size the result by the header, so the decoder must have found the same width and
  // height.
  if (static_cast<std::uint32_t>(width) != header.width ||
      static_cast<std::uint32_t>(height) != header.height)
    return std::string("damaged PNG: its size is unclear");
  return copy;
}

// The same file with entry k of its palette made the colour (k, 0, 0) and no transparency, so
// that the decoder's expansion to colours gives each pixel's entry as its red. Every entry its
// bit depth can name is there, so that no pixel expands to an entry the file left undefined.
std::vector<std::uint8_t> withEntriesAsRed(std::span<const std::uint8_t> bytes,
                                           const std::vector<Chunk>& chunks, int depth) {
  std::vector<std::uint8_t> out(signature.begin(), signature.end());
  // The new palette can be larger than the old by at most 256 entries of 3 bytes, 768 in all.
  out.reserve(bytes.size() + 768);
  for (const Chunk& chunk : chunks) {
    // The transparency is not lost: paletteOf reads it from the original chunks.
    if (chunk.type == "tRNS") continue;
    if (chunk.type != "PLTE") {
      out.insert(out.end(), chunk.whole.begin(), chunk.whole.end());
      continue;
    }
    // The caller has limited the depth to 1, 2, 4 or 8, so there are at most 256 entries and k
    // fits a byte. Depth 4 gives 16 entries and a length of 48.
    const int entries = 1 << depth;
    std::vector<std::uint8_t> body{'P', 'L', 'T', 'E'};
    for (int k = 0; k < entries; ++k) body.insert(body.end(), {static_cast<std::uint8_t>(k), 0, 0});
    appendBigEndian32(out, static_cast<std::uint32_t>(entries * 3));
    out.insert(out.end(), body.begin(), body.end());
    // PNG's CRC covers the type and the data but not the length, so body starts with the type.
    appendBigEndian32(out, Crc32::of(body));
  }
  return out;
}

std::variant<std::vector<Rgba>, std::string> paletteOf(const std::vector<Chunk>& chunks) {
  std::vector<Rgba> palette;
  for (const Chunk& chunk : chunks) {
    if (chunk.type == "PLTE") {
      // A palette already filled means a second PLTE, which is refused.
      if (!palette.empty() || chunk.data.empty() || chunk.data.size() % 3 != 0 ||
          chunk.data.size() > 256 * 3)
        return std::string("damaged PNG: its palette is malformed");
      for (std::size_t k = 0; k < chunk.data.size(); k += 3)
        palette.push_back({chunk.data[k], chunk.data[k + 1], chunk.data[k + 2], 255});
    } else if (chunk.type == "tRNS") {
      // Transparency standing before the palette is refused here too, since the palette is then
      // still empty. Fewer alphas than entries are allowed: 3 for a palette of 16 leave the other
      // 13 opaque.
      if (chunk.data.size() > palette.size())
        return std::string("damaged PNG: its transparency names more entries than its palette");
      for (std::size_t k = 0; k < chunk.data.size(); ++k) palette[k].alpha = chunk.data[k];
    }
  }
  if (palette.empty()) return std::string("damaged PNG: an indexed picture without a palette");
  return palette;
}

std::variant<DecodedPng, std::string> decodeIndexed(std::span<const std::uint8_t> bytes,
                                                    const std::vector<Chunk>& chunks,
                                                    const Header& header) {
  // Tested before withEntriesAsRed, which uses the depth as a shift count.
  if (header.depth != 1 && header.depth != 2 && header.depth != 4 && header.depth != 8)
    return std::string("damaged PNG: an indexed picture of bit depth ") +
           std::to_string(header.depth);
  auto palette = paletteOf(chunks);
  if (auto* refusal = std::get_if<std::string>(&palette)) return std::move(*refusal);
  const std::vector<std::uint8_t> renamed = withEntriesAsRed(bytes, chunks, header.depth);
  // Three channels are asked for, so each pixel is three bytes and its entry is the first of them.
  auto decoded = decodePixels(renamed, header, 3);
  if (auto* refusal = std::get_if<std::string>(&decoded)) return std::move(*refusal);
  const auto& reds = std::get<std::vector<std::uint8_t>>(decoded);
  DecodedPng png;
  png.width = static_cast<int>(header.width);
  png.height = static_cast<int>(header.height);
  png.indexed = true;
  png.palette = std::move(std::get<std::vector<Rgba>>(palette));
  for (std::size_t k = 0; k < reds.size(); k += 3) {
    const std::uint8_t entry = reds[k];
    if (entry >= png.palette.size())
      return "damaged PNG: a pixel names entry " + std::to_string(entry) + " of a palette of " +
             std::to_string(png.palette.size());
    // Entries and pixels grow together, so the same index means the same pixel in both.
    png.entries.push_back(entry);
    png.pixels.push_back(png.palette[entry]);
  }
  return png;
}

}  // namespace

// The steps go from cheap to costly, and each needs the one before: chunks, header, unpacked size,
// then pixels. The first refusal ends the decoding and is returned as the message.
std::variant<DecodedPng, std::string> PngCodec::decode(std::span<const std::uint8_t> bytes) {
  auto chunks = chunksOf(bytes);
  if (auto* refusal = std::get_if<std::string>(&chunks)) return std::move(*refusal);
  const auto& list = std::get<std::vector<Chunk>>(chunks);
  const auto header = headerOf(list);
  if (const auto* refusal = std::get_if<std::string>(&header)) return *refusal;
  if (auto problem = checkImageData(list)) return std::move(*problem);
  const Header& size = std::get<Header>(header);
  // Indexed pictures go their own way, as decoding straight to colours would lose which entry each
  // pixel named.
  if (size.colourType == indexedColourType) return decodeIndexed(bytes, list, size);
  // With four channels asked for, stb_image gives a pixel without transparency an alpha of 255, so
  // the loop below can take four bytes at a time.
  auto decoded = decodePixels(bytes, size, 4);
  if (auto* refusal = std::get_if<std::string>(&decoded)) return std::move(*refusal);
  const auto& channels = std::get<std::vector<std::uint8_t>>(decoded);
  DecodedPng png;
  png.width = static_cast<int>(size.width);
  png.height = static_cast<int>(size.height);
  for (std::size_t k = 0; k < channels.size(); k += 4)
    png.pixels.push_back({channels[k], channels[k + 1], channels[k + 2], channels[k + 3]});
  return png;
}

}  // namespace tindre::picture
