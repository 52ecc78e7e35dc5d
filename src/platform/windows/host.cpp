// The real platform on Windows: the standard handles made safe, the seams chosen and built.
#include "platform/windows/host.h"

#include <array>

#include "platform/null_display.h"
#include "platform/windows/console_display.h"
#include "platform/windows/console_key_source.h"
#include "platform/windows/console_restore.h"
#include "platform/windows/windows_console_services.h"
#include "platform/windows/windows_file_system.h"

namespace tindre::platform::windows {
namespace {

bool isMissing(HANDLE handle) {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

bool isConsoleOutput(HANDLE handle) {
  DWORD mode = 0;
  return !isMissing(handle) && GetConsoleMode(handle, &mode);
}

}  // namespace

void openClosedStandardDescriptors() {
  constexpr std::array<DWORD, 3> standard = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD which : standard) {
    if (!isMissing(GetStdHandle(which))) continue;
    const DWORD access = which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    HANDLE null = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!isMissing(null)) SetStdHandle(which, null);
  }
}

void writeStandardOutputNow(std::string_view bytes) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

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

Host::Host(std::optional<vt::ColourDepth> colours)
    : console_(std::make_unique<WindowsConsoleServices>()),
      files_(std::make_unique<WindowsFileSystem>()) {
  HANDLE output = console_->outputHandle();
  if (!isConsoleOutput(output)) {
    // Standard output is redirected: the picture goes to the process's console, when it has one.
    ownedOutput_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    output = isConsoleOutput(ownedOutput_) ? ownedOutput_ : nullptr;
  }
  if (output != nullptr) {
    auto display = std::make_unique<ConsoleDisplay>(
        output, consoleColours(colours, console_->environmentValue("NO_COLOR")));
    consoleDisplay_ = display.get();
    display_ = std::move(display);
  } else {
    display_ = std::make_unique<NullDisplay>();
  }
  if (console_->standardInputIsConsole()) {
    keys_ = std::make_unique<ConsoleKeySource>(console_->inputHandle(),
                                               [this] { redrawAfterResize(); });
  }
}

Host::~Host() {
  // The picture is given back before the handle it is drawn on goes.
  display_.reset();
  if (!isMissing(ownedOutput_)) CloseHandle(ownedOutput_);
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
BackupFiles& Host::backupFiles() {
  return *files_;
}
SidePanel* Host::sidePanel() {
  return consoleDisplay_;
}
CellDisplay* Host::cellDisplay() {
  return consoleDisplay_;
}

void Host::installEmergencyHandlers() {
  // The console window closing is seen by the control handlers; a crash by this filter.
  putBackConsoleModesOnCrash();
}

void Host::prepareFarewell(const FarewellLine& line) {
  rememberFarewell(line.beforeCause, line.afterCause);
}

void Host::forgetFarewell() {
  windows::forgetFarewell();
}

void Host::breakDeviceWaitsWith(std::function<bool()>, std::function<void()>) {}

void Host::redrawAfterResize() {
  if (!consoleDisplay_) return;
  consoleDisplay_->handleResize();
  if (afterResize_) afterResize_();
  consoleDisplay_->flush();
}

}  // namespace tindre::platform::windows
