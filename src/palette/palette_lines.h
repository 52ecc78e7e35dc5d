#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "palette/colour_format.h"
#include "palette/palette_file.h"

namespace tindre {

// What the line-based palette formats (GIMP, JASC-PAL) share: numbered lines, colours of three
// 8-bit channels with their places, and the record four of them make.
struct PaletteLine {
  std::size_t number = 0;  // from 1
  std::string_view text;   // without its line end (LF or CR LF)
};

struct LineColour {
  std::size_t line = 0;
  Rgb rgb;
  std::string_view rest;  // what follows the three channels (a GIMP colour's name)
};

class PaletteLines {
 public:
  static std::vector<PaletteLine> split(std::string_view text);
  static std::string place(std::size_t line, std::size_t column = 1);
  // Three channels 0..255 at the start of the line, separated by blanks or tabs.
  static std::variant<LineColour, std::string> colourOn(const PaletteLine& line);
  // The record of four colours, normal 1 to shiny 2, each rounded to the 15 bits, with a note for
  // each the 15 bits could not hold: the palette's only four, or the four from entry `first`
  // (counted from 0). Refused with the line when there are not four, or too few for `first`.
  static PaletteReading recordOf(PaletteFormat format, const std::vector<LineColour>& colours,
                                 std::size_t end, std::optional<std::size_t> first);
  // The refusal of a palette of `count` colours taken as one record, naming --entries where it
  // would take four of them.
  static std::string countRefusal(std::size_t line, std::size_t count);
  // The four colours of a record in 8 bits a channel, normal 1 to shiny 2.
  static std::array<Rgb, ColourFormat::colourCount> coloursOf(
      const std::array<std::uint8_t, 8>& bytes);
};

}  // namespace tindre
