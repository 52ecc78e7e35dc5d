#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picker/picker_layout.h"
#include "picker/picker_state.h"

namespace tindre::picker {

// A cell of the picker's picture: a code page 437 glyph in a colour over a background.
struct PickerCell {
  std::uint8_t code = ' ';
  Rgb foreground;
  Rgb background;
  friend bool operator==(const PickerCell&, const PickerCell&) = default;
};

// The whole terminal's cells, row by row; rows and columns 1-based in at().
class PickerPicture {
 public:
  PickerPicture(int rows, int columns);
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  PickerCell& at(int row, int column);
  const PickerCell& at(int row, int column) const;
  // Writes the text from the column on, cut at the right edge; the column after it.
  int put(int row, int column, std::string_view text, Rgb foreground, Rgb background = {});
  // Fills the box's cells with a background.
  void fill(const Box& box, Rgb background);
  // A row's glyphs as text (code page 437 codes as bytes), trailing blanks trimmed: for tests.
  std::string rowText(int row) const;

 private:
  int rows_;
  int columns_;
  std::vector<PickerCell> cells_;
};

// How the terminal shows a colour: the exact value, the nearest of its palette (the swatches are
// then marked "approx."), or not at all (the numbers alone tell the colours).
enum class ColourShowing { Exact, Approximate, NumbersOnly };

// What the picture shows besides the state.
struct ViewContext {
  std::string fileName;  // as given, UTF-8
  std::uint32_t recordOffset = 0;
  ColourShowing colours = ColourShowing::Exact;
};

// One line of the key list that `?` shows (the manual lists the same keys).
struct KeyHelp {
  std::string_view keys;
  std::string_view action;
};
std::span<const KeyHelp> keyHelp();

// The picker's picture of the state: pure, so the same state always draws the same cells and the
// display sends only what changed.
PickerPicture drawPicker(const PickerState& state, const PickerLayout& layout,
                         const ViewContext& context);

// A note where the creature's picture would be (a terminal that cannot show one), broken at
// blanks to the box's width.
void drawPictureNote(PickerPicture& picture, const Box& box, std::string_view note);

// The notice shown alone on a terminal smaller than the picker needs.
std::string tooSmallText(int rows, int columns);

}  // namespace tindre::picker
