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

// The lines of a text one at a time, so that no list of them is held.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}
  std::optional<PaletteLine> next();
  // The number a line after the last would have: where a missing colour is missed.
  std::size_t end() const { return number_ + 1; }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  std::size_t number_ = 0;
};

// A palette's colours as they come, counted, keeping only those a record can take (and one more,
// whose line a refusal names): a file of millions of colours holds no list of them.
class ColourTally {
 public:
  // `first`: the entry from which four are taken (counted from 0); without it the palette's only
  // four. `watched`: an entry whose line is kept as well.
  explicit ColourTally(std::optional<std::size_t> first, std::optional<std::size_t> watched = {})
      : first_(first), watched_(watched) {}
  void add(const LineColour& colour);
  std::size_t count() const { return count_; }
  std::optional<std::size_t> watchedLine() const { return watchedLine_; }
  // The record of four colours, normal 1 to shiny 2, each rounded to the 15 bits, with a note for
  // each the 15 bits could not hold. Refused with the line when there are not four, or too few
  // for `first`; `end` is the line after the last.
  PaletteReading record(PaletteFormat format, std::size_t end) const;

 private:
  std::optional<std::size_t> first_;
  std::optional<std::size_t> watched_;
  std::optional<std::size_t> watchedLine_;
  std::vector<LineColour> kept_;
  std::size_t count_ = 0;
};

class PaletteLines {
 public:
  static std::string place(std::size_t line, std::size_t column = 1);
  // Three channels 0..255 at the start of the line, separated by blanks or tabs.
  static std::variant<LineColour, std::string> colourOn(const PaletteLine& line);
  // The refusal of a palette of `count` colours taken as one record, naming --entries where it
  // would take four of them.
  static std::string countRefusal(std::size_t line, std::size_t count);
  // The four colours of a record in 8 bits a channel, normal 1 to shiny 2.
  static std::array<Rgb, ColourFormat::colourCount> coloursOf(
      const std::array<std::uint8_t, 8>& bytes);
};

}  // namespace tindre
