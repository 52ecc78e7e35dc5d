#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tindre::picture {

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A PNG's pixels as 8-bit RGBA; an indexed PNG also keeps its palette and each pixel's entry, since
// the order of the entries carries meaning that the colours alone lose.
struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;  // row-major
  bool indexed = false;
  std::vector<Rgba> palette;         // indexed only: the entries, alpha from tRNS
  std::vector<std::uint8_t> entries;  // indexed only: each pixel's entry, row-major
};

// PNG files are untrusted input: whatever the bytes, decoding ends with pixels or a refusal, and
// what it allocates is bounded by these limits before any pixel is decoded.
struct PngLimits {
  // A picture of a creature, not a photograph: a side past this is refused.
  static constexpr int maxSide = 256;
  // Room for the largest image data such a picture can need (16-bit RGBA, interlaced) and more.
  static constexpr std::size_t maxInflated = 1 << 20;
};

class PngCodec {
 public:
  // The picture, or why not ("not a PNG", "too large: 300x20 pixels; ...").
  static std::variant<DecodedPng, std::string> decode(std::span<const std::uint8_t> bytes);
};

}  // namespace tindre::picture
