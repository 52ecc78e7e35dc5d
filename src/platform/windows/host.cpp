#include "platform/windows/host.h"

#include "platform/posix/null_display.h"
#include "platform/windows/console_key_source.h"
#include "platform/windows/windows_console_services.h"
#include "platform/windows/windows_file_system.h"

namespace tindre::platform::windows {

Host::Host()
    : console_(std::make_unique<WindowsConsoleServices>()),
      files_(std::make_unique<WindowsFileSystem>()),
      display_(std::make_unique<posix::NullDisplay>()) {
  if (console_->standardInputIsConsole()) {
    keys_ = std::make_unique<ConsoleKeySource>(console_->inputHandle(), [] {});
  }
}

Host::~Host() = default;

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
  // The console window closing is seen by the break handler; a crash by this filter.
  putBackConsoleModesOnCrash();
}

}  // namespace tindre::platform::windows
