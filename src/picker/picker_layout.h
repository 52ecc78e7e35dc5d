#pragma once

#include <array>
#include <optional>

#include "picker/picker_state.h"

namespace tindre::picker {

// Where the picker's parts stand on a terminal of a given size. Rows and columns are 1-based.
//
//   row 1      the file, the creature, the record's offset
//   rows 2, 3  the eight bytes as they are in the file and as they would be written
//   then       the four colours, one block each: name, #RRGGBB and 15-bit value; the swatch, the
//              colour as it was beside it; the bars R, G, B (one cell per value 0..31) and their
//              numbers
//   last two   the notice or question, and the keys
//   with a picture of the creature: the swatches narrower, and right of the bars the box the
//              picture is fitted into, from the first block's row to the last block's
//
// From 80x24 up; extra rows make the swatches taller, extra columns wider.
inline constexpr int minimumRows = 24;
inline constexpr int minimumColumns = 80;
inline constexpr int barCells = channelMaximum + 1;

struct Box {
  int row = 0;
  int column = 0;
  int height = 0;
  int width = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

struct ColourBlock {
  int textColumn = 0;   // the name on the first row, #RRGGBB on the second, the value on the third
  Box swatch;           // the colour as it would be written
  Box was;              // the colour as it is in the file
  int markRow = 0;      // below the swatch: "approx." where the colour is the terminal's nearest
  int firstBarRow = 0;  // R; G and B below it
  int focusColumn = 0;  // the mark of the focused bar
  int labelColumn = 0;  // R, G, B
  int barColumn = 0;    // the cell of value 0
  int numberColumn = 0;
  friend bool operator==(const ColourBlock&, const ColourBlock&) = default;
};

struct PickerLayout {
  int rows = 0;
  int columns = 0;
  bool tooSmall = false;  // nothing but a notice fits; the rest is not laid out
  int titleRow = 1;
  int fileBytesRow = 2;
  int editedBytesRow = 3;
  int bytesColumn = 0;  // the first byte's column on both rows
  std::array<ColourBlock, colourCount> blocks{};
  int noticeRow = 0;
  int keysRow = 0;
  std::optional<Box> picture;  // where the creature's picture goes, when there is one
  friend bool operator==(const PickerLayout&, const PickerLayout&) = default;
};

// With room for the creature's picture when `picture` is set.
PickerLayout layoutFor(int rows, int columns, bool picture = false);

// The row a bar stands on.
int barRow(const PickerLayout& layout, int bar);
// The bar whose row holds the cell, from its mark to its number: what the wheel moves.
std::optional<int> barOnRow(const PickerLayout& layout, int row, int column);
// The bar and the value of the bar cell under the pointer: what a click sets.
struct BarCell {
  int bar = 0;
  int value = 0;
  friend bool operator==(const BarCell&, const BarCell&) = default;
};
std::optional<BarCell> barCellAt(const PickerLayout& layout, int row, int column);

}  // namespace tindre::picker
