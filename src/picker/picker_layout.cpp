// The picker's places on the terminal: fixed texts and bars, swatches that take what is left.
#include "picker/picker_layout.h"

#include <algorithm>

namespace tindre::picker {
namespace {

constexpr int bytesLabelWidth = 11;  // "to write:  "
constexpr int firstBlockRow = 5;     // after the title, the two byte rows and a blank one
constexpr int footerRows = 2;
constexpr int textColumn = 2;
constexpr int textWidth = 10;  // "normal 1", "#RRGGBB", "0x7CD3"
// Beside the swatches: a gap, the focus mark, the letter, a blank, the cells, a blank, two digits,
// and a blank at the terminal's edge.
constexpr int barsWidth = 2 + 1 + 1 + 1 + barCells + 1 + 2 + 1;
constexpr int fixedWidth = textColumn - 1 + textWidth + 1 + barsWidth;
// With a picture the swatches keep at least this much (the colour and the colour as it was), and
// the picture takes two thirds of the rest at most.
constexpr int narrowSwatches = 9;

}  // namespace

PickerLayout layoutFor(int rows, int columns, bool picture) {
  PickerLayout layout;
  layout.rows = rows;
  layout.columns = columns;
  if (rows < minimumRows || columns < minimumColumns) {
    layout.tooSmall = true;
    return layout;
  }
  layout.bytesColumn = 1 + bytesLabelWidth;
  layout.noticeRow = rows - 1;
  layout.keysRow = rows;
  // A blank row before the footer.
  const int blockHeight = (rows - footerRows - 1 - firstBlockRow + 1) / colourCount;
  const int room = columns - fixedWidth;
  const int pictureColumns = picture ? std::min(room - narrowSwatches, room * 2 / 3) : 0;
  const int swatchWidths = room - pictureColumns;
  const int swatchWidth = swatchWidths * 2 / 3;
  const int wasWidth = swatchWidths - swatchWidth;
  for (int c = 0; c < colourCount; ++c) {
    ColourBlock& block = layout.blocks[c];
    const int top = firstBlockRow + c * blockHeight;
    block.textColumn = textColumn;
    block.swatch = {top, textColumn + textWidth + 1, blockHeight - 1, swatchWidth};
    block.was = {top, block.swatch.column + swatchWidth, blockHeight - 1, wasWidth};
    block.markRow = top + blockHeight - 1;
    block.firstBarRow = top;
    block.focusColumn = block.was.column + wasWidth + 2;
    block.labelColumn = block.focusColumn + 1;
    block.barColumn = block.labelColumn + 2;
    block.numberColumn = block.barColumn + barCells + 1;
  }
  if (pictureColumns > 0) {
    const ColourBlock& last = layout.blocks[colourCount - 1];
    // After the bars' numbers and their blank; a blank column stays at the terminal's edge.
    const int column = layout.blocks[0].numberColumn + 3;
    layout.picture = Box{firstBlockRow, column, last.markRow - firstBlockRow + 1,
                         columns - column};
  }
  return layout;
}

int barRow(const PickerLayout& layout, int bar) {
  return layout.blocks[colourOfBar(bar)].firstBarRow + channelOfBar(bar);
}

std::optional<int> barOnRow(const PickerLayout& layout, int row, int column) {
  if (layout.tooSmall) return std::nullopt;
  for (int bar = 0; bar < barCount; ++bar) {
    const ColourBlock& block = layout.blocks[colourOfBar(bar)];
    if (row == barRow(layout, bar) && column >= block.focusColumn &&
        column <= block.numberColumn + 1)
      return bar;
  }
  return std::nullopt;
}

std::optional<BarCell> barCellAt(const PickerLayout& layout, int row, int column) {
  const std::optional<int> bar = barOnRow(layout, row, column);
  if (!bar) return std::nullopt;
  const int value = column - layout.blocks[colourOfBar(*bar)].barColumn;
  if (value < 0 || value > channelMaximum) return std::nullopt;
  return BarCell{*bar, value};
}

}  // namespace tindre::picker
