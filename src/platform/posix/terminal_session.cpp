#include "platform/posix/terminal_session.h"

#include <cerrno>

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
  rememberTerminalSettings(fd_);
  if (applySettings(fd_, rawInput(*saved_))) {
    switchedOff_ = true;
  } else {
    forgetTerminalSettings();
  }
}

void TerminalSession::restore() {
  if (!switchedOff_) return;
  applySettings(fd_, *saved_);
  forgetTerminalSettings();
  switchedOff_ = false;
}

}  // namespace tindre::platform::posix
