// A full-screen display for tests: a grid of cells that rows can be read from.
#include "support/fake_cell_display.h"

#include <stdexcept>

namespace tindre::testing {

bool FakeCellDisplay::enterPicture() {
  inPicture = true;
  // Entering blanks every cell through resize but leaves cellsDrawn as it was, so the count runs
  // on over several entries.
  resize(size_);
  return true;
}

void FakeCellDisplay::resize(Size size) {
  size_ = size;
  cells_.assign(static_cast<std::size_t>(size.rows * size.columns), Cell{});
}

void FakeCellDisplay::drawCell(int row, int column, std::uint8_t code, platform::Rgb foreground,
                               platform::Rgb background) {
  // Rows and columns count from 1. Without the column check, column 81 of an 80-column row would
  // land in the next row's first cell.
  if (row < 1 || row > size_.rows || column < 1 || column > size_.columns)
    throw std::out_of_range("cell outside the picture");
  // Cells lie row after row: with 80 columns, row 2, column 3 is index 82.
  cells_[static_cast<std::size_t>((row - 1) * size_.columns + column - 1)] = {code, foreground,
                                                                              background};
  ++cellsDrawn;
}

const FakeCellDisplay::Cell& FakeCellDisplay::cell(int row, int column) const {
  return cells_.at(static_cast<std::size_t>((row - 1) * size_.columns + column - 1));
}

std::string FakeCellDisplay::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= size_.columns; ++column)
    text += static_cast<char>(cell(row, column).code);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool FakeCellDisplay::shows(const std::string& text) const {
  // Each row is searched by itself, so a text that wraps onto the next row is not found.
  for (int row = 1; row <= size_.rows; ++row)
    if (rowText(row).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace tindre::testing
