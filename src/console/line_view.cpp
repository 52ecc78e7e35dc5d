// The edited line on the screen: only what changed is drawn, across rows and under the scroll.
#include "console/line_view.h"

#include <algorithm>

namespace tindre {
namespace {

constexpr int columns = TextScreen::columns;

}  // namespace

LineView::LineView(TextScreen& screen) : screen_(screen) {
  startRow_ = lastRow_ = screen.cursorRow();
  startColumn_ = screen.cursorColumn();
  if (startColumn_ > columns) {  // the prompt filled its row: typing begins on the next one
    beginRow();
    startRow_ = lastRow_;
    startColumn_ = 1;
    screen_.moveCursor(startRow_, startColumn_);
  }
}

void LineView::show(const LineEditor& editor) {
  if (editor.line() != shown_) redraw(editor.line());
  place(editor.cursor());
}

LineView::ScreenPosition LineView::positionOf(std::size_t index) const {
  const int linear = startColumn_ - 1 + static_cast<int>(index);
  return {startRow_ + linear / columns, linear % columns + 1};
}

// Writes the characters from the first changed place to the last, blanking what a shortened
// line no longer covers; characters that did not change are not written again.
void LineView::redraw(const std::string& line) {
  const auto differs = [&](std::size_t i) {
    if (i >= shown_.size()) return true;
    return shown_[i] != (i < line.size() ? line[i] : ' ');
  };
  const std::size_t extent = std::max(shown_.size(), line.size());
  std::size_t first = 0;
  while (first < extent && !differs(first)) ++first;
  std::size_t end = extent;
  while (end > first && !differs(end - 1)) --end;
  if (first < end) {
    // A change can start just past a line that ends in column 80: its row is begun first, so
    // that at the band's bottom the band scrolls instead of the drawing landing on row 30.
    while (positionOf(first).row > lastRow_) beginRow();
    const ScreenPosition at = positionOf(first);
    screen_.moveCursor(at.row, at.column);
    for (std::size_t i = first; i < end; ++i)
      putGlyph(static_cast<std::uint8_t>(i < line.size() ? line[i] : ' '));
  }
  const std::size_t covered = shown_.size();
  shown_ = line;
  if (shown_.size() < covered) shown_.resize(covered, ' ');  // the blanks now on the screen
}

// The insertion point; one just past column 80 begins the next row at once.
void LineView::place(std::size_t index) {
  for (;;) {
    const ScreenPosition at = positionOf(index);
    if (at.row <= lastRow_) {
      screen_.moveCursor(at.row, at.column);
      return;
    }
    beginRow();
  }
}

void LineView::beginRow() {
  if (lastRow_ < TextScreen::bandBottom) {
    ++lastRow_;
    return;
  }
  // Only a glyph's wrap scrolls the band without a line end on standard output; the row it
  // brings in is blank, so a blank changes nothing there.
  screen_.moveCursor(lastRow_, columns + 1);
  putGlyph(' ');
}

void LineView::putGlyph(std::uint8_t code) {
  const int rowBefore = screen_.cursorRow();
  const bool wraps = screen_.cursorColumn() > columns;
  screen_.putGlyph(code);
  if (!wraps) return;
  if (screen_.cursorRow() <= rowBefore) {  // the band scrolled up under the line
    --startRow_;
    --lastRow_;
  }
  lastRow_ = std::max(lastRow_, screen_.cursorRow());
}

}  // namespace tindre
