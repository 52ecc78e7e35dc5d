// A display for tests: a grid of (code, colour) cells that rows can be read from.
#include "support/fake_display.h"

#include <stdexcept>

namespace tindre::testing {
namespace {
// Rows and columns count from 1. Callers run this before they subtract 1 and index the grid
// unchecked.
void checkCell(int row, int column) {
  if (row < 1 || row > platform::gridRows || column < 1 || column > platform::gridColumns)
    throw std::out_of_range("cell outside the grid");
}
}  // namespace

bool FakeDisplay::enterGrid() {
  // A refusal leaves the cells and flags as they were.
  if (!canEnterGrid) return false;
  inGrid = true;
  restored = false;
  cells = {};
  return true;
}

void FakeDisplay::drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) {
  checkCell(row, column);
  cells[row - 1][column - 1] = Cell{code, colour};
  ++glyphsDrawn;
}

void FakeDisplay::showCursor(int row, int column, platform::CursorShape shape) {
  checkCell(row, column);
  cursor = Cursor{true, row, column, shape};
}

void FakeDisplay::scrollBand() {
  // Copies from the top down, so each row is read before it is overwritten. Row 1 is lost, and
  // rows below bandBottom do not move.
  for (int row = 1; row < bandBottom; ++row) cells[row - 1] = cells[row];
  cells[bandBottom - 1] = {};
  ++scrolls;
}

void FakeDisplay::blankRows(int first, int last) {
  checkCell(first, 1);
  checkCell(last, 1);
  if (first > last) throw std::out_of_range("rows blanked from below to above");
  for (int row = first; row <= last; ++row) cells[row - 1] = {};
}

void FakeDisplay::restore() {
  inGrid = false;
  restored = true;
  // The picture is gone after this, so a test that wants the last rows has to read them before the
  // restore.
  cells = {};
  cursor = {};
}

std::string FakeDisplay::rowText(int row) const {
  std::string text;
  for (const Cell& c : cells.at(row - 1))
    text.push_back(static_cast<char>(c.code == 0 ? ' ' : c.code));
  const auto end = text.find_last_not_of(' ');
  // A row of blanks finds no last character and is erased from 0, giving an empty text; for "ab"
  // and blanks the last character is at 1 and the cut starts at 2.
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

int FakeDisplay::rowColour(int row) const {
  for (const Cell& c : cells.at(row - 1))
    if (c.code != 0 && c.code != ' ') return c.colour;
  return -1;
}

}  // namespace tindre::testing
