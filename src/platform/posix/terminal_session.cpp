// The terminal's input settings, switched to raw keys and put back exactly.
#include "platform/posix/terminal_session.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <utility>

#include "platform/posix/emergency_restore.h"

namespace tindre::platform::posix {
namespace {

bool applySettings(int fd, const termios& settings) {
  while (::tcsetattr(fd, TCSANOW, &settings) != 0)
    if (errno != EINTR) return false;
  return true;
}

termios rawInput(termios settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(
      ISIG      // Ctrl+C, Ctrl+\ and Ctrl+Z arrive as 3, 28 and 26 instead of signals
      | ICANON  // every key is readable at once, not only after Enter
      | ECHO    // the program draws what is typed, where it belongs
      | ECHONL  // not even the line end is echoed
      | IEXTEN  // Ctrl+V and Ctrl+O arrive as 22 and 15 instead of quoting and discarding
  );
  settings.c_iflag &= ~static_cast<tcflag_t>(
      IXON      // Ctrl+S and Ctrl+Q arrive as 19 and 17 instead of stopping the output
      | IXOFF   // and the terminal driver sends no flow-control bytes of its own
      | IXANY   // no key restarts stopped output, since none stops it
      | ICRNL   // Enter arrives as 13, as the PC keyboard gives it
      | INLCR   // and Ctrl+J as 10
      | IGNCR   // a carriage return is never dropped
      | ISTRIP  // all eight bits of UTF-8 input stay
      | BRKINT  // a break condition on the line is no interrupt
      | INPCK   // no parity checking on a terminal emulator's input
      | PARMRK  // and no parity marks inserted into the bytes
  );
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8;  // eight-bit characters
  // A read returns as soon as one byte is there and waits for it otherwise; timeouts (a lone
  // Esc) come from poll, so there is no inter-byte timer here.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  // Output processing (the line end as 13 10) stays as the user had it.
  return settings;
}

// What the line discipline holds, read once it no longer waits for a line end (the count of a
// canonical queue leaves out an unfinished line).
std::size_t bytesWaiting(int fd) {
  int count = 0;
  if (::ioctl(fd, FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<std::size_t>(count);
}

// ICRNL acts as a byte arrives, so what was typed before raw mode keeps its line feeds.
bool turnsEnterIntoLineFeed(const termios& settings) {
  return (settings.c_iflag & ICRNL) && !(settings.c_iflag & IGNCR);
}

}  // namespace

TerminalSession::TerminalSession(int fd) : fd_(fd) {
  termios settings{};
  if (::tcgetattr(fd_, &settings) == 0) saved_ = settings;
}

TerminalSession::~TerminalSession() {
  restore();
}

void TerminalSession::switchBreakOff() {
  if (!saved_ || switchedOff_) return;
  // Known to the handlers before anything changes, so no way out misses it.
  rememberTerminalSettings(fd_, *saved_);
  const termios raw = rawInput(*saved_);
  if (!applySettings(fd_, raw)) {
    forgetTerminalSettings();
    return;
  }
  rememberTakenSettings(raw);
  switchedOff_ = true;
  // Nothing typed is flushed: it is read as the keys it was.
  cookedTypeAhead_ = turnsEnterIntoLineFeed(*saved_) ? bytesWaiting(fd_) : 0;
}

void TerminalSession::restore() {
  if (!switchedOff_) return;
  // A stop arriving in between must not take the terminal again once it is continued.
  forgetTakenSettings();
  applySettings(fd_, *saved_);
  forgetTerminalSettings();
  switchedOff_ = false;
}

std::size_t TerminalSession::takeCookedTypeAhead() {
  return std::exchange(cookedTypeAhead_, 0);
}

}  // namespace tindre::platform::posix
