#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "palette/palette_record.h"
#include "platform/display.h"

namespace tindre {

// The display's 8-bit-per-channel colour: what the preview and a swatch take.
using Rgb = platform::Rgb;

// One of the record's four colours: which it is, its stored 16-bit value and what it shows as.
struct RecordColour {
  std::string_view name;  // "normal 1", "normal 2", "shiny 1", "shiny 2"
  std::uint16_t value = 0;
  Rgb rgb;
};

// The record's 15-bit colours: a little-endian byte pair, bits 0..4 red, 5..9 green, 10..14 blue,
// bit 15 unused. Every reading of a colour goes through here.
class ColourFormat {
 public:
  static constexpr int colourCount = 4;
  static constexpr std::array<std::string_view, colourCount> names{"normal 1", "normal 2",
                                                                   "shiny 1", "shiny 2"};

  // The 16-bit value of a pair stored part 1 (low byte) first.
  static constexpr std::uint16_t valueOf(std::uint8_t part1, std::uint8_t part2) {
    return static_cast<std::uint16_t>(part1 | (part2 << 8));
  }
  // A 5-bit channel widened to 8 bits with its top bits repeated below, so 0 stays 0 and 31
  // becomes 255.
  static constexpr std::uint8_t widened(unsigned channel5) {
    return static_cast<std::uint8_t>((channel5 << 3) | (channel5 >> 2));
  }
  static constexpr Rgb rgbOf(std::uint16_t value) {
    return {widened(value & 0x1F), widened((value >> 5) & 0x1F), widened((value >> 10) & 0x1F)};
  }
  // "#RRGGBB", upper-case hex.
  static std::string hexText(Rgb rgb);

  // The four colours of a record from its eight bytes in file order: pairs (0,1), (2,3), (4,5),
  // (6,7) are normal 1, normal 2, shiny 1 and shiny 2.
  static std::array<RecordColour, colourCount> coloursOf(const RecordBytes& bytes);
  // The same from the record as the palette table reads it.
  static RecordBytes bytesOf(const PaletteRecord& record);
};

}  // namespace tindre
