#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cell_display.h"

namespace tindre::testing {

// A full-screen display that keeps each cell's glyph and colours, so tests read what a row shows
// and count what was sent.
class FakeCellDisplay : public platform::CellDisplay {
 public:
  struct Cell {
    std::uint8_t code = ' ';
    platform::Rgb foreground;
    platform::Rgb background;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  explicit FakeCellDisplay(Size size = {24, 80}) { resize(size); }

  ColourReach colourReach() const override { return reach; }
  bool enterPicture() override;
  Size pictureSize() const override { return size_; }
  void drawCell(int row, int column, std::uint8_t code, platform::Rgb foreground, platform::Rgb background) override;
  void bell() override { ++bells; }
  bool copyToClipboard(std::string_view text) override {
    if (takesClipboard) copied.emplace_back(text);
    return takesClipboard;
  }
  void flush() override { ++flushes; }
  void restore() override { inPicture = false; }

  // A new size: every cell blank, as a terminal that was resized shows nothing reliable.
  void resize(Size size);
  // The glyphs of a row as text, trailing blanks dropped.
  std::string rowText(int row) const;
  const Cell& cell(int row, int column) const;
  // Whether the text stands on some row.
  bool shows(const std::string& text) const;

  ColourReach reach = ColourReach::Exact;
  bool inPicture = false;
  int bells = 0;
  int flushes = 0;
  int cellsDrawn = 0;
  bool takesClipboard = false;
  std::vector<std::string> copied;

 private:
  Size size_;
  std::vector<Cell> cells_;
};

}  // namespace tindre::testing
