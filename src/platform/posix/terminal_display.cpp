// The terminal display: the screen encoder's bytes written to the terminal's descriptor.

#include "platform/posix/terminal_display.h"

#include <sys/ioctl.h>

#include "platform/posix/descriptor_writes.h"
#include "platform/posix/emergency_restore.h"

namespace tindre::platform::posix {

TerminalDisplay::TerminalDisplay(int outputFd, vt::DisplayColours colours,
                                 vt::TerminalTraits traits)
    : EncodedDisplay(colours, traits), fd_(outputFd) {}

TerminalDisplay::~TerminalDisplay() {
  restore();
}

bool TerminalDisplay::enterGrid() {
  if (encoder_.inGrid()) return true;
  const std::optional<vt::ScreenEncoder::TerminalSize> size = terminalSize();
  if (!size) return false;
  encoder_.enterGrid(*size);
  gridWritten_ = false;
  return true;
}

bool TerminalDisplay::enterPicture() {
  if (encoder_.inGrid()) return true;
  const std::optional<vt::ScreenEncoder::TerminalSize> size = terminalSize();
  if (!size) return false;
  followsTerminal_ = true;
  encoder_.reportPointer();
  fitGridTo(*size);
  encoder_.enterGrid(*size);
  gridWritten_ = false;
  return true;
}

void TerminalDisplay::restore() {
  if (!encoder_.inGrid()) return;
  encoder_.leaveGrid();
  // A grid that never reached the terminal has nothing to undo, and a stop may have given it back
  // already.
  if (!gridWritten_) return;
  if (!terminalHandedBack()) bytesSent_ += writeAll(fd_, resetSequence());
  forgetDisplayReset();
}

void TerminalDisplay::handleResize() {
  const std::optional<vt::ScreenEncoder::TerminalSize> size = terminalSize();
  if (!size) return;
  if (followsTerminal_) fitGridTo(*size);
  encoder_.resize(*size);
}

bool TerminalDisplay::mayDrawAfterStops() {
  const int retakes = terminalRetakes();
  if (!gridWritten_) {
    retakesSeen_ = retakes;
    return true;
  }
  if (terminalHandedBack()) {
    encoder_.clearBytes();  // drawn again whole when the terminal comes back
    return false;
  }
  if (retakes == retakesSeen_) return true;
  retakesSeen_ = retakes;
  encoder_.reenterGrid(terminalSize().value_or(vt::ScreenEncoder::TerminalSize{}));
  return true;
}

void TerminalDisplay::flush() {
  if (encoder_.inGrid() && !mayDrawAfterStops()) return;
  if (encoder_.inGrid()) {
    encoder_.encodeFrame();
    // From the first byte on, a signal must find the way back prepared; it grows when the frame
    // set a mode the way back must undo.
    if (!gridWritten_ || rememberedReset_ != resetSequence()) {
      rememberedReset_ = resetSequence();
      rememberDisplayReset(fd_, rememberedReset_);
      gridWritten_ = true;
    }
  }
  writeOut();
}

std::optional<vt::ScreenEncoder::TerminalSize> TerminalDisplay::terminalSize() {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) != 0) return std::nullopt;
  // Most terminals tell their window's pixels too, which is what a picture is fitted by.
  if (size.ws_col > 0 && size.ws_row > 0)
    learnCellPixels({size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row});
  return vt::ScreenEncoder::TerminalSize{size.ws_row, size.ws_col};
}

bool TerminalDisplay::windowTellsCellPixels() const {
  winsize size{};
  return ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
         size.ws_xpixel >= size.ws_col && size.ws_ypixel >= size.ws_row;
}

void TerminalDisplay::writeOut() {
  // A terminal that is gone is noticed and handled by the key wait.
  bytesSent_ += writeAll(fd_, encoder_.bytes());
  encoder_.clearBytes();
}

}  // namespace tindre::platform::posix
