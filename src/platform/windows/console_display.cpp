// The console display: the screen encoder's bytes written to the console in VT mode.
#include "platform/windows/console_display.h"

#include "platform/windows/handle_writes.h"

namespace tindre::platform::windows {

vt::DisplayColours consoleColours(std::optional<vt::ColourDepth> asked,
                                  const std::optional<std::string>& noColor) {
  vt::DisplayColours colours;
  if (asked) {
    colours.depth = *asked;
  } else if (noColor && !noColor->empty()) {
    colours.depth = vt::ColourDepth::None;
  }
  return colours;
}
namespace {

// What the grid needs of the console output: escape sequences read, not shown; control codes
// acted on. A line feed that does not return the carriage, as on a terminal, is asked for too
// where the console knows it.
constexpr DWORD gridModeBits = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;

}  // namespace

ConsoleDisplay::ConsoleDisplay(HANDLE output, vt::DisplayColours colours)
    : EncodedDisplay(colours), output_(output) {}

ConsoleDisplay::~ConsoleDisplay() {
  restore();
}

bool ConsoleDisplay::enterGrid() {
  if (encoder_.inGrid()) return true;
  const std::optional<vt::ScreenEncoder::TerminalSize> size = windowSize();
  if (!size) return false;
  FoundOutput found;
  found.handle = output_;
  if (!GetConsoleMode(output_, &found.mode)) return false;
  // Older consoles refuse the newline bit and some refuse VT mode: without VT mode there is no
  // grid, and the console is left as it was.
  if (!SetConsoleMode(output_, found.mode | gridModeBits | DISABLE_NEWLINE_AUTO_RETURN) &&
      !SetConsoleMode(output_, found.mode | gridModeBits)) {
    return false;
  }
  found.codePage = GetConsoleOutputCP();
  if (!GetConsoleCursorInfo(output_, &found.cursor)) found.cursor = {};
  // The glyphs go out in UTF-8, as to a POSIX terminal.
  SetConsoleOutputCP(CP_UTF8);
  found_ = found;
  // From here on every way out finds the way back prepared.
  rememberedReset_ = encoder_.resetSequence();
  rememberDisplay(found_, rememberedReset_);
  consoleTaken_ = true;
  encoder_.enterGrid(*size);
  return true;
}

bool ConsoleDisplay::enterPicture() {
  if (encoder_.inGrid()) return true;
  const std::optional<vt::ScreenEncoder::TerminalSize> size = windowSize();
  if (!size) return false;
  followsTerminal_ = true;
  fitGridTo(*size);
  return enterGrid();
}

void ConsoleDisplay::restore() {
  if (!encoder_.inGrid()) return;
  encoder_.leaveGrid();
  if (!consoleTaken_) return;
  consoleTaken_ = false;
  forgetDisplay();
  // Each byte of the grid that reached the console is undone by the reset: sent even when no
  // frame was written, since the modes were set.
  putBackDisplay(found_, encoder_.resetSequence());
  bytesSent_ += encoder_.resetSequence().size();
}

void ConsoleDisplay::handleResize() {
  const std::optional<vt::ScreenEncoder::TerminalSize> size = windowSize();
  if (!size) return;
  if (followsTerminal_) fitGridTo(*size);
  encoder_.resize(*size);
}

void ConsoleDisplay::flush() {
  if (encoder_.inGrid()) encoder_.encodeFrame();
  // The way back grows when a frame set what it must undo (a palette entry, a kitty image).
  if (consoleTaken_ && rememberedReset_ != encoder_.resetSequence()) {
    rememberedReset_ = encoder_.resetSequence();
    rememberDisplay(found_, rememberedReset_);
  }
  writeOut(encoder_.bytes());
  encoder_.clearBytes();
}

std::optional<vt::ScreenEncoder::TerminalSize> ConsoleDisplay::windowSize() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output_, &info)) return std::nullopt;
  return vt::ScreenEncoder::TerminalSize{info.srWindow.Bottom - info.srWindow.Top + 1,
                                         info.srWindow.Right - info.srWindow.Left + 1};
}

void ConsoleDisplay::writeOut(std::string_view bytes) {
  // One write for the whole frame; a console that is gone takes nothing.
  bytesSent_ += writeAllTo(output_, bytes);
}

}  // namespace tindre::platform::windows
