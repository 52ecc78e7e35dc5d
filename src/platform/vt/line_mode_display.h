#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/display.h"

namespace tindre::platform::vt {

// The display on a terminal that cannot address the cursor. There is no grid: what the text
// screen prints goes out as a redirected standard output would have it, and this display shows
// only the echo of the line being typed, on the terminal's current line, with the terminal's own
// cursor as the entry cursor. It moves that cursor with backspaces and moves it right by writing
// again what stands there, so Backspace at the end of the line echoes as BS, blank, BS.
//
// The echo is kept as one run of cells from where the entry began: a line longer than a row stays
// one line to the terminal, which wraps it or not as it does. The function-key row and everything
// else outside the scroll band has no place here and is dropped.
class LineModeDisplay : public Display {
 public:
  using Send = std::function<void(std::string_view bytes)>;

  // send takes the gathered bytes at each flush. When sharesStandardOutput is set, the bytes go to
  // the terminal that standard output writes to, in order with it: they are sent, and the echo's
  // cursor brought to the text screen's, before every write of standard output.
  LineModeDisplay(Send send, bool sharesStandardOutput);

  bool enterGrid() override;
  void setPalette(const Palette& colours) override;
  void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) override;
  void showCursor(int row, int column, CursorShape shape) override;
  void hideCursor() override;
  void scrollBand() override;
  void blankRows(int first, int last) override;
  void bell() override;
  void restore() override;
  void flush() override;
  bool showsStandardOutput() const override { return sharesStandardOutput_; }
  void standardOutputFollows(int row, int column) override;

 private:
  // The cell's place in the echo, counted from where it began; negative before it. A cell met
  // while no echo is under way begins one there, where the terminal's cursor stands.
  std::ptrdiff_t placeOf(int row, int column);
  void moveTo(std::size_t place);
  void emit(std::uint8_t code);

  const Send send_;
  const bool sharesStandardOutput_;
  std::string pending_;
  bool echoing_ = false;
  int startRow_ = 1;  // where the echo began, moved up with the band
  int startColumn_ = 1;
  std::string shown_;       // the codes the terminal shows from the echo's start on
  std::size_t cursor_ = 0;  // the terminal's cursor, as a place in the echo
};

}  // namespace tindre::platform::vt
