// The real platform: which terminal draws, which reads keys, and what ties them together.
#include "platform/posix/host.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/emergency_restore.h"
#include "platform/posix/null_display.h"
#include "platform/posix/posix_console_services.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/resize_watch.h"
#include "platform/posix/terminal_display.h"
#include "platform/posix/terminal_key_source.h"

namespace tindre::platform::posix {

Host::Host()
    : console_(std::make_unique<PosixConsoleServices>([this](std::size_t cooked) {
        if (keys_) keys_->typedWhileCooked(cooked);
      })),
      files_(std::make_unique<PosixFileSystem>()) {
  if (isatty(STDOUT_FILENO)) {
    displayFd_ = STDOUT_FILENO;
  } else {
    displayFd_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ownsDisplayFd_ = displayFd_ >= 0;
  }
  if (displayFd_ >= 0) {
    auto terminal = std::make_unique<TerminalDisplay>(displayFd_);
    terminal_ = terminal.get();
    display_ = std::move(terminal);
  } else {
    display_ = std::make_unique<NullDisplay>();
  }
  if (console_->standardInputIsConsole()) {
    const int wakeFd = terminal_ ? resizeWatchFd() : -1;
    keys_ =
        std::make_unique<TerminalKeySource>(STDIN_FILENO, wakeFd, [this] { redrawAfterResize(); });
  }
}

Host::~Host() {
  if (ownsDisplayFd_) close(displayFd_);
}

ConsoleServices& Host::console() {
  return *console_;
}
KeySource* Host::keys() {
  return keys_.get();
}
FileSystem& Host::files() {
  return *files_;
}

void Host::installEmergencyHandlers() {
  posix::installEmergencyHandlers();
}

void Host::redrawAfterResize() {
  drainResizeWatch();
  if (!terminal_) return;
  terminal_->handleResize();
  terminal_->flush();
}

}  // namespace tindre::platform::posix
