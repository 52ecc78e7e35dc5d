// The real platform: the standard descriptors made safe, the seams chosen and built, and what
// ties the terminal's display and keys together.
#include "platform/posix/host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/null_display.h"
#include "platform/posix/breakable_wait.h"
#include "platform/posix/emergency_restore.h"
#include "platform/posix/line_mode_console.h"
#include "platform/posix/posix_console_services.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/redirected_input_wait.h"
#include "platform/posix/resize_watch.h"
#include "platform/posix/terminal_display.h"
#include "platform/posix/terminal_key_source.h"
#include "platform/posix/write_all.h"
#include "platform/vt/colour_depth.h"
#include "platform/vt/line_mode_display.h"

namespace tindre::platform::posix {

void openClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free descriptor, which is this one: the lower ones are open by now.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void writeStandardOutputNow(std::string_view bytes) {
  writeAll(STDOUT_FILENO, bytes);
}

Host::Host(std::optional<vt::ColourDepth> colours)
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
  const bool lineMode = displayFd_ >= 0 && !vt::canAddressCursor([this](std::string_view name) {
                          return console_->environmentValue(name);
                        });
  if (lineMode) {
    useLineMode();
  } else if (displayFd_ >= 0) {
    const vt::DisplayColours decided = vt::decideColours(
        colours, [this](std::string_view name) { return console_->environmentValue(name); });
    auto terminal = std::make_unique<TerminalDisplay>(displayFd_, decided);
    terminal_ = terminal.get();
    display_ = std::move(terminal);
  } else {
    display_ = std::make_unique<NullDisplay>();
  }
  if (console_->standardInputIsConsole()) {
    const int wakeFd = terminal_ ? resizeWatchFd() : -1;
    keys_ =
        std::make_unique<TerminalKeySource>(STDIN_FILENO, wakeFd, [this] { redrawAfterResize(); });
  } else if (terminal_) {
    // A script feeds the keys while someone watches the terminal.
    inputWait_ = std::make_unique<RedirectedInputWait>(
        STDIN_FILENO, resizeWatchFd(), [this] { terminal_->flush(); },
        [this] { redrawAfterResize(); });
    console_->setInputWait([wait = inputWait_.get()] { wait->awaitReadable(); });
  }
}

Host::~Host() {
  if (ownsDisplayFd_) close(displayFd_);
}

ConsoleServices& Host::console() {
  if (lineConsole_) return *lineConsole_;
  return *console_;
}
KeySource* Host::keys() {
  return keys_.get();
}
FileSystem& Host::files() {
  return *files_;
}
BackupFiles& Host::backupFiles() {
  return *files_;
}
SidePanel* Host::sidePanel() {
  return terminal_;
}
CellDisplay* Host::cellDisplay() {
  return terminal_;
}

void Host::installEmergencyHandlers() {
  posix::installEmergencyHandlers();
}

void Host::prepareFarewell(const FarewellLine& line) {
  rememberFarewell(line.beforeCause, line.afterCause);
}

void Host::forgetFarewell() {
  posix::forgetFarewell();
}

void Host::breakDeviceWaitsWith(std::function<bool()> breakTyped, std::function<void()> onBreak) {
  deviceWait_ = std::make_unique<BreakableWait>(keys_ ? STDIN_FILENO : -1, std::move(breakTyped),
                                                std::move(onBreak));
  files_->setDeviceWait(deviceWait_.get());
}

void Host::useLineMode() {
  if (displayFd_ == STDOUT_FILENO) {
    lineConsole_ = std::make_unique<LineModeConsole>(*console_);
    display_ = std::make_unique<vt::LineModeDisplay>(
        [this](std::string_view bytes) { lineConsole_->writeStandardOutput(bytes); }, true);
  } else {
    // Standard output goes elsewhere: the controlling terminal shows the typing alone.
    display_ = std::make_unique<vt::LineModeDisplay>(
        [fd = displayFd_](std::string_view bytes) { writeAll(fd, bytes); }, false);
  }
}

void Host::redrawAfterResize() {
  drainResizeWatch();
  if (!terminal_) return;
  terminal_->handleResize();
  if (afterResize_) afterResize_();
  terminal_->flush();
}

}  // namespace tindre::platform::posix
