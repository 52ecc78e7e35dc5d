#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/display.h"

namespace tindre::testing {

// A display that keeps a grid of (code, colour) per cell, so tests assert on what a row shows.
class FakeDisplay : public platform::Display {
 public:
  struct Cell {
    std::uint8_t code = 0;
    std::uint8_t colour = 0;
  };
  struct Cursor {
    bool shown = false;
    int row = 0;
    int column = 0;
    platform::CursorShape shape = platform::CursorShape::Block;
  };

  bool enterGrid() override;
  void setPalette(const platform::Palette& colours) override { palette = colours; }
  void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) override;
  void showCursor(int row, int column, platform::CursorShape shape) override;
  void hideCursor() override { cursor.shown = false; }
  void scrollBand() override;
  void blankRows(int first, int last) override;
  void bell() override { ++bells; }
  void restore() override;
  void flush() override { ++flushes; }

  // The codes of a row as a string, trailing blank cells (code 0 or 32) dropped.
  std::string rowText(int row) const;
  const Cell& cell(int row, int column) const { return cells.at(row - 1).at(column - 1); }
  // The colour of the first non-blank cell of a row, or -1 for a blank row.
  int rowColour(int row) const;

  bool canEnterGrid = true;
  bool inGrid = false;
  bool restored = false;
  int scrolls = 0;
  int bells = 0;
  int flushes = 0;
  int glyphsDrawn = 0;
  platform::Palette palette{};
  Cursor cursor;
  std::array<std::array<Cell, platform::gridColumns>, platform::gridRows> cells{};
};

}  // namespace tindre::testing
