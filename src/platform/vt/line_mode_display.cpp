// The echo of the typed line on a terminal without cursor addressing: backspaces, blanks, rewrites.
#include "platform/vt/line_mode_display.h"

#include <utility>

#include "text/code_page_437.h"
#include "text/utf8_text.h"

namespace tindre::platform::vt {

using text::appendUtf8;
using text::glyphOf;

namespace {

constexpr char backspace = '\b';
constexpr char bellCode = '\a';
constexpr std::uint8_t blank = ' ';

}  // namespace

LineModeDisplay::LineModeDisplay(Send send, bool sharesStandardOutput)
    : send_(std::move(send)), sharesStandardOutput_(sharesStandardOutput) {}

bool LineModeDisplay::enterGrid() {
  echoing_ = false;
  return true;
}

void LineModeDisplay::setPalette(const Palette&) {}

void LineModeDisplay::drawGlyph(int row, int column, std::uint8_t code, std::uint8_t) {
  if (row > bandBottom) return;
  const std::ptrdiff_t place = placeOf(row, column);
  if (place < 0) return;
  const auto at = static_cast<std::size_t>(place);
  // A blank past the echo's end is what the terminal shows there already; it is written only
  // when the cursor has to pass over it.
  if (code == blank && at >= shown_.size()) return;
  moveTo(at);
  emit(code);
  if (at < shown_.size()) {
    shown_[at] = static_cast<char>(code);
  } else {
    shown_.push_back(static_cast<char>(code));
  }
  ++cursor_;
}

void LineModeDisplay::showCursor(int row, int column, CursorShape) {
  if (row > bandBottom) return;
  const std::ptrdiff_t place = placeOf(row, column);
  if (place >= 0) moveTo(static_cast<std::size_t>(place));
}

void LineModeDisplay::hideCursor() {}

void LineModeDisplay::scrollBand() {
  if (echoing_) --startRow_;  // the echo's rows moved up one on the grid; to the terminal, nothing
}

void LineModeDisplay::blankRows(int first, int) {
  // A cleared screen holds no echo; the terminal keeps what it shows, and the next cell begins
  // anew.
  if (first <= bandBottom) echoing_ = false;
}

void LineModeDisplay::bell() {
  pending_.push_back(bellCode);
}

void LineModeDisplay::restore() {
  echoing_ = false;
}

void LineModeDisplay::flush() {
  if (pending_.empty()) return;
  send_(pending_);
  pending_.clear();
}

void LineModeDisplay::standardOutputFollows(int row, int column) {
  if (!echoing_) return;
  if (sharesStandardOutput_) {
    // The text goes on where the text screen's cursor stands, after the line as typed.
    const std::ptrdiff_t place = placeOf(row, column);
    if (place >= 0) moveTo(static_cast<std::size_t>(place));
  } else if (!shown_.empty()) {
    pending_ += "\r\n";  // the echo on a terminal of its own: each typed line on a line of its own
  }
  echoing_ = false;
  flush();
}

std::ptrdiff_t LineModeDisplay::placeOf(int row, int column) {
  if (!echoing_) {
    echoing_ = true;
    startRow_ = row;
    startColumn_ = column;
    shown_.clear();
    cursor_ = 0;
  }
  return static_cast<std::ptrdiff_t>(row - startRow_) * gridColumns + (column - startColumn_);
}

void LineModeDisplay::moveTo(std::size_t place) {
  if (place < cursor_) pending_.append(cursor_ - place, backspace);
  // Moving right is writing again what stands there; past the echo's end, blanks.
  for (; cursor_ < place; ++cursor_) {
    if (cursor_ >= shown_.size()) shown_.push_back(static_cast<char>(blank));
    emit(static_cast<std::uint8_t>(shown_[cursor_]));
  }
  cursor_ = place;
}

void LineModeDisplay::emit(std::uint8_t code) {
  // Each code as its glyph, as the grid shows it: no typed byte reaches the terminal as a control.
  appendUtf8(pending_, glyphOf(code));
}

}  // namespace tindre::platform::vt
