#pragma once

// PNG files of any colour type for the tests, built here independently of the tool's encoder:
// the image data in stored (uncompressed) deflate blocks, so what a test means is what it writes.
#include <cstdint>
#include <string>
#include <vector>

#include "palette/crc32.h"

namespace tindre::picture::testing {

inline void appendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

inline void appendChunk(std::string& out, const std::string& type, const std::string& data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  appendBigEndian(out, Crc32::of({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}));
}

// A zlib stream of stored blocks.
inline std::string storedZlib(const std::string& raw) {
  std::string out{"\x78\x01", 2};
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out += raw.substr(at, length);
    at += length;
  } while (at < raw.size());
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char c : raw) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  appendBigEndian(out, b << 16 | a);
  return out;
}

struct PngParts {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  int depth = 8;
  int colourType = 2;  // 0 grey, 2 RGB, 3 indexed, 4 grey and alpha, 6 RGBA
  // Each row's samples packed at the depth, without the filter byte (added here, 0).
  std::vector<std::string> rows;
  std::string palette;       // PLTE's bytes, for type 3
  std::string transparency;  // tRNS's bytes, when not empty
  int interlace = 0;          // 1: Adam7, whose passes the rows must then hold
};

inline std::string pngOf(const PngParts& parts) {
  std::string out{"\x89PNG\r\n\x1a\n", 8};
  std::string header;
  appendBigEndian(header, parts.width);
  appendBigEndian(header, parts.height);
  header += static_cast<char>(parts.depth);
  header += static_cast<char>(parts.colourType);
  header += std::string(2, '\0');
  header += static_cast<char>(parts.interlace);
  appendChunk(out, "IHDR", header);
  if (!parts.palette.empty()) appendChunk(out, "PLTE", parts.palette);
  if (!parts.transparency.empty()) appendChunk(out, "tRNS", parts.transparency);
  std::string raw;
  for (const std::string& row : parts.rows) raw += '\0' + row;
  appendChunk(out, "IDAT", storedZlib(raw));
  appendChunk(out, "IEND", "");
  return out;
}

inline std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

}  // namespace tindre::picture::testing
