#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/line_editor.h"
#include "console/text_screen.h"

namespace tindre {

// Where the line being edited stands on the screen and what of it has been drawn. The line runs
// on over the right edge into the rows below; when the scroll band moves up under it, its rows
// move up with it.
class LineView {
 public:
  // The line begins at the screen's cursor, or on the next row when the prompt filled its row.
  explicit LineView(TextScreen& screen);

  // Draws what changed since the last call and puts the screen's cursor at the insertion point.
  void show(const LineEditor& editor);

 private:
  struct ScreenPosition {
    int row;
    int column;
  };

  ScreenPosition positionOf(std::size_t index) const;
  void redraw(const std::string& line);
  void place(std::size_t index);
  void beginRow();
  void putGlyph(std::uint8_t code);

  TextScreen& screen_;
  int startRow_ = 1;
  int startColumn_ = 1;
  int lastRow_ = 1;  // the lowest row the line has begun
  std::string shown_;
};

}  // namespace tindre
