// The escape sequences this display relies on (xterm and its descendants; all are ECMA-48 or DEC
// private modes that libvterm, VTE, kitty, alacritty, tmux and the Linux console understand):
//
//   ESC [ ? 1049 h / l     alternate screen on (saving the cursor) / off (restoring it)
//   ESC [ ? 25 l / h       cursor hidden / shown
//   ESC [ ? 7 l / h        autowrap off / on
//   ESC [ ? 2004 h / l     bracketed paste on / off
//   ESC [ 2 SP q, 4 SP q   steady block / steady underline cursor; ESC [ 0 SP q the default shape
//   ESC [ 38;2;R;G;B m     24-bit foreground;  ESC [ 48;2;R;G;B m  24-bit background
//   ESC [ 0 m              all attributes back to the terminal's defaults
//   ESC [ r ; c H          cursor to row r, column c;  ESC [ n C  cursor n columns right
//   ESC [ 1;29 r, ESC [ r  scroll region rows 1..29 / the whole screen (both home the cursor)
//   ESC [ S                scroll the region up one row
//   ESC [ 2 J, ESC [ K     erase the screen / the rest of the row, in the current background
//   CAN (0x18)             cancels a sequence cut short, so the reset after it is read whole
//   BEL (0x07)             the bell
//
// Erasing and scrolling rely on the terminal filling with the current background colour (bce),
// which is why the 24-bit black background is always in force before either.

#include "platform/posix/terminal_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/code_page_437.h"
#include "platform/posix/emergency_restore.h"
#include "platform/posix/write_all.h"

namespace tindre::platform::posix {
namespace {

constexpr std::string_view enterSequence =
    "\x1b[?1049h"  // the alternate screen, so the shell's screen comes back untouched
    "\x1b[?25l"    // no cursor until the entry cursor is shown
    "\x1b[?7l"     // a glyph in the last column must not wrap or scroll
    "\x1b[?2004h"  // a paste arrives marked, as its characters
    "\x1b[0m";     // known attributes: nothing but the colours is ever set

constexpr std::string_view resetBytes =
    "\x18"         // end any sequence a cut-short write left open
    "\x1b[r"       // scroll region back to the whole screen (homes the alternate screen's cursor)
    "\x1b[?1049l"  // the main screen, with the cursor where the shell left it
    "\x1b[0m"
    "\x1b[?7h"
    "\x1b[?2004l"
    "\x1b[0 q"  // the terminal's own cursor shape
    "\x1b[?25h";

// Short, so that the numbers still show on a narrow terminal (autowrap is off).
constexpr std::string_view noticeText = "Please resize to at least 80 columns and 30 rows";

constexpr int bandBottom = 29;

bool isBlankGlyph(char32_t glyph) {
  return glyph == U' ' || glyph == U'\u00A0';
}

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

void appendColour(std::string& out, int selector, Rgb colour) {
  appendNumber(out, selector);
  out += ";2;";
  appendNumber(out, colour.red);
  out.push_back(';');
  appendNumber(out, colour.green);
  out.push_back(';');
  appendNumber(out, colour.blue);
}

bool inGridCell(int row, int column) {
  return row >= 1 && row <= gridRows && column >= 1 && column <= gridColumns;
}

bool rowIsBlank(const auto& row) {
  for (const auto& cell : row)
    if (cell.code != 0) return false;
  return true;
}

}  // namespace

TerminalDisplay::TerminalDisplay(int outputFd) : fd_(outputFd) {}

TerminalDisplay::~TerminalDisplay() {
  restore();
}

std::string_view TerminalDisplay::resetSequence() {
  return resetBytes;
}

std::string_view TerminalDisplay::tooSmallNotice() {
  return noticeText;
}

bool TerminalDisplay::learnSize() {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) != 0) return false;
  terminalRows_ = size.ws_row;
  terminalColumns_ = size.ws_col;
  // A terminal that reports no size (some serial lines) is given the benefit of the doubt.
  tooSmall_ = terminalRows_ != 0 && terminalColumns_ != 0 &&
              (terminalRows_ < gridRows || terminalColumns_ < gridColumns);
  return true;
}

bool TerminalDisplay::enterGrid() {
  if (inGrid_) return true;
  if (!learnSize()) return false;
  out_ += enterSequence;
  terminal_ = TerminalState{};
  back_ = {};
  cursor_ = Cursor{};
  inGrid_ = true;
  repaintAll_ = true;
  noticePending_ = tooSmall_;
  gridWritten_ = false;
  return true;
}

void TerminalDisplay::setPalette(const Palette& colours) {
  if (colours == palette_) return;
  palette_ = colours;
  // Cells already shown change colour with the palette, as the picture's pixels would.
  repaintAll_ = true;
}

void TerminalDisplay::drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) {
  if (!inGridCell(row, column)) return;
  const bool blank = isBlankGlyph(glyphOf(code));
  back_[row - 1][column - 1] =
      blank ? Cell{} : Cell{code, static_cast<std::uint8_t>(colour & 0x0F)};
}

void TerminalDisplay::showCursor(int row, int column, CursorShape shape) {
  if (!inGridCell(row, column)) return;
  cursor_ = Cursor{true, row, column, shape};
}

void TerminalDisplay::hideCursor() {
  cursor_.shown = false;
}

void TerminalDisplay::scrollBand() {
  for (int row = 1; row < bandBottom; ++row) back_[row - 1] = back_[row];
  back_[bandBottom - 1] = {};
  if (!drawing() || repaintAll_) return;
  // The terminal moves its rows as the copy does, so what still differs keeps differing.
  usePen(terminal_.foreground, palette_[0]);
  out_ += "\x1b[S";
  for (int row = 1; row < bandBottom; ++row) front_[row - 1] = front_[row];
  front_[bandBottom - 1] = {};
}

void TerminalDisplay::blankRows(int first, int last) {
  if (first < 1) first = 1;
  if (last > gridRows) last = gridRows;
  for (int row = first; row <= last; ++row) back_[row - 1] = {};
}

void TerminalDisplay::bell() {
  out_.push_back('\a');
}

void TerminalDisplay::restore() {
  if (!inGrid_) return;
  // What was gathered would only flash before the main screen comes back; and a grid that never
  // reached the terminal has nothing to undo.
  out_.clear();
  if (gridWritten_) {
    if (!terminalHandedBack()) {  // else a stop gave it back already
      out_.assign(resetBytes);
      writeOut();
    }
    forgetDisplayReset();
  }
  inGrid_ = false;
  tooSmall_ = false;
}

void TerminalDisplay::handleResize() {
  if (!learnSize() || !inGrid_) return;
  // The terminal may have cut or moved what it showed: draw everything again.
  noticePending_ = tooSmall_;
  repaintAll_ = true;
  terminal_.row = 0;
}

bool TerminalDisplay::mayDrawAfterStops() {
  const int retakes = terminalRetakes();
  if (!gridWritten_) {
    retakesSeen_ = retakes;
    return true;
  }
  if (terminalHandedBack()) {
    out_.clear();  // drawn again whole when the terminal comes back
    return false;
  }
  if (retakes == retakesSeen_) return true;
  retakesSeen_ = retakes;
  learnSize();
  out_.assign(enterSequence);
  terminal_ = TerminalState{};
  repaintAll_ = true;
  noticePending_ = tooSmall_;
  return true;
}

void TerminalDisplay::flush() {
  if (inGrid_ && !mayDrawAfterStops()) return;
  if (inGrid_) {
    if (tooSmall_) {
      if (noticePending_) sendNotice();
    } else {
      if (repaintAll_) repaint();
      for (int row = 1; row <= gridRows; ++row) sendRow(row);
      sendCursor();
    }
    if (!gridWritten_) {
      // From the first byte on, a signal must find the way back prepared.
      rememberDisplayReset(fd_, resetBytes);
      gridWritten_ = true;
    }
  }
  writeOut();
}

void TerminalDisplay::repaint() {
  usePen(terminal_.foreground, palette_[0]);
  out_ += "\x1b[1;29r\x1b[2J";
  terminal_.row = 0;
  front_ = {};
  repaintAll_ = false;
}

void TerminalDisplay::sendNotice() {
  out_ += "\x1b[?25l\x1b[0m\x1b[r\x1b[2J\x1b[H";
  out_ += noticeText;
  terminal_ = TerminalState{};
  noticePending_ = false;
}

void TerminalDisplay::sendRow(int row) {
  const Row& want = back_[row - 1];
  Row& have = front_[row - 1];
  if (want == have) return;
  if (rowIsBlank(want)) {
    moveTo(row, 1);
    usePen(terminal_.foreground, palette_[0]);
    out_ += "\x1b[K";
    have = {};
    return;
  }
  int lastInk = gridColumns;
  while (want[lastInk - 1].code == 0) --lastInk;
  for (int column = 1; column <= gridColumns; ++column) {
    const Cell& cell = want[column - 1];
    if (cell == have[column - 1]) continue;
    if (column > lastInk) {
      // Only blanks are left to send: erase them in one go.
      moveTo(row, column);
      usePen(terminal_.foreground, palette_[0]);
      out_ += "\x1b[K";
      for (int rest = column; rest <= gridColumns; ++rest) have[rest - 1] = {};
      return;
    }
    sendGlyph(row, column, cell);
    have[column - 1] = cell;
  }
}

void TerminalDisplay::sendGlyph(int row, int column, const Cell& cell) {
  moveTo(row, column);
  if (cell.code == 0) {
    usePen(terminal_.foreground, palette_[0]);
    out_.push_back(' ');
  } else {
    usePen(palette_[cell.colour], palette_[0]);
    appendUtf8(out_, glyphOf(cell.code));
  }
  // At the last column the terminal keeps the cursor where it is or not, depending on its width
  // and its idea of a pending wrap; let the next move say where to go.
  terminal_.column = column < gridColumns ? column + 1 : 0;
  if (terminal_.column == 0) terminal_.row = 0;
}

void TerminalDisplay::sendCursor() {
  if (!cursor_.shown) {
    if (terminal_.cursorVisible) out_ += "\x1b[?25l";
    terminal_.cursorVisible = false;
    return;
  }
  moveTo(cursor_.row, cursor_.column);
  if (terminal_.cursorShape != cursor_.shape) {
    out_ += cursor_.shape == CursorShape::Block ? "\x1b[2 q" : "\x1b[4 q";
    terminal_.cursorShape = cursor_.shape;
  }
  if (!terminal_.cursorVisible) out_ += "\x1b[?25h";
  terminal_.cursorVisible = true;
}

void TerminalDisplay::moveTo(int row, int column) {
  if (terminal_.row == row && terminal_.column == column) return;
  if (terminal_.row == row && terminal_.column != 0 && column > terminal_.column) {
    const int distance = column - terminal_.column;
    out_ += "\x1b[";
    if (distance > 1) appendNumber(out_, distance);
    out_.push_back('C');
  } else {
    out_ += "\x1b[";
    if (row != 1 || column != 1) appendNumber(out_, row);
    if (column != 1) {
      out_.push_back(';');
      appendNumber(out_, column);
    }
    out_.push_back('H');
  }
  terminal_.row = row;
  terminal_.column = column;
}

void TerminalDisplay::usePen(std::optional<Rgb> foreground, Rgb background) {
  const bool newForeground = foreground && foreground != terminal_.foreground;
  const bool newBackground = background != terminal_.background;
  if (!newForeground && !newBackground) return;
  out_ += "\x1b[";
  if (newForeground) appendColour(out_, 38, *foreground);
  if (newForeground && newBackground) out_.push_back(';');
  if (newBackground) appendColour(out_, 48, background);
  out_.push_back('m');
  if (newForeground) terminal_.foreground = foreground;
  terminal_.background = background;
}

void TerminalDisplay::writeOut() {
  // A terminal that is gone is noticed and handled by the key wait.
  bytesSent_ += writeAll(fd_, out_);
  out_.clear();
}

}  // namespace tindre::platform::posix
