#pragma once

#include <array>
#include <cstdint>

namespace tindre::platform {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 16>;

// The entry cursor: a full cell in overwrite mode, the lower half of the cell in insert mode.
enum class CursorShape { Block, LowerHalf };

inline constexpr int gridRows = 30;
inline constexpr int gridColumns = 80;

// The picture the text screen draws on: an 80x30 grid of cells, each a glyph of the 8-bit font in
// one of 16 colours over colour 0. Rows and columns are 1-based.
class Display {
 public:
  virtual ~Display() = default;

  // The scroll band is rows 1..bandBottom of the 30; the row below it never scrolls.
  static constexpr int bandBottom = gridRows - 1;

  // Enters the 640x480 16-colour picture with every cell in colour 0; false when this display
  // cannot show it (the display then stays as it was).
  virtual bool enterGrid() = 0;
  virtual void setPalette(const Palette& colours) = 0;
  // Draws code's glyph at (row, column) in the colour, the rest of the cell in colour 0.
  virtual void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) = 0;
  // The entry cursor at a cell (column 1..80), shown until hideCursor.
  virtual void showCursor(int row, int column, CursorShape shape) = 0;
  virtual void hideCursor() = 0;
  // Moves rows 2..bandBottom up by one row and blanks row bandBottom; row 30 is not touched.
  virtual void scrollBand() = 0;
  // Fills rows first..last with colour 0.
  virtual void blankRows(int first, int last) = 0;
  virtual void bell() = 0;
  // Puts back the display that was in force when the program started.
  virtual void restore() = 0;
  // Sends what was gathered; called before every wait for input and at the end.
  virtual void flush() = 0;

  // Whether what goes to a redirected standard output shows on this display too, in line with
  // its drawing (a terminal that cannot address the cursor): the typed line then stands there
  // already, as it was echoed.
  virtual bool showsStandardOutput() const { return false; }
  // Standard output is about to be written while the text screen's cursor stands at (row,
  // column), which may be 81. Only a display that keeps one line of text acts on it.
  virtual void standardOutputFollows(int /*row*/, int /*column*/) {}
};

}  // namespace tindre::platform
