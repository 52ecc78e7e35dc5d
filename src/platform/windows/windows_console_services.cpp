#include "platform/windows/windows_console_services.h"

#include <thread>

#include "platform/windows/handle_writes.h"
#include "platform/windows/wide_text.h"

namespace tindre::platform::windows {
namespace {

// Enough to keep the number of writes small without holding output back for long.
constexpr std::size_t outputBufferLimit = 4096;

bool isConsole(HANDLE handle, DWORD& mode) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return isConsole(handle, mode);
}

// Both break events are taken, so they end nothing; each is handed to the key source as its key
// (the console queues none for Ctrl+Break; wine's makes an event of Ctrl+C too). The window closing, the user logging off and the
// system shutting down end the process as usual, with the console put back first.
BOOL WINAPI takeBreak(DWORD event) {
  if (event == CTRL_BREAK_EVENT) noteControlKey(keys::CtrlBreak);
  if (event == CTRL_C_EVENT) noteControlKey(Key{control::CtrlC, 46});
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  putBackOnEndEvent(event);
  return FALSE;
}

}  // namespace

WindowsConsoleServices::WindowsConsoleServices()
    : input_(GetStdHandle(STD_INPUT_HANDLE)),
      output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      inputIsConsole_(isConsole(input_, inputMode_)),
      outputIsConsole_(isConsole(output_)) {}

WindowsConsoleServices::~WindowsConsoleServices() {
  flushStandardOutput();
  restoreBreak();
}

std::optional<std::uint8_t> WindowsConsoleServices::readStandardInput() {
  // Whoever feeds the input may be waiting for what was written before it.
  flushStandardOutput();
  // One byte at a time: what follows stays in the input for whoever reads it next.
  unsigned char byte = 0;
  DWORD got = 0;
  if (ReadFile(input_, &byte, 1, &got, nullptr) && got == 1) return byte;
  return std::nullopt;  // the end, a closed pipe, or an input that fails
}

void WindowsConsoleServices::writeStandardOutput(std::string_view bytes) {
  pendingOutput_.append(bytes);
  if (outputIsConsole_ || pendingOutput_.size() >= outputBufferLimit) flushStandardOutput();
}

void WindowsConsoleServices::flushStandardOutput() {
  writeAllTo(output_, pendingOutput_);  // a reader that is gone cannot take the rest anyway
  pendingOutput_.clear();
}

// Only keys typed on the console are the program's; a redirected run stops at Ctrl+C as any
// other program does.
void WindowsConsoleServices::switchBreakOff() {
  if (breakIsOff_ || !inputIsConsole_) return;
  rememberInputMode(input_, inputMode_);
  SetConsoleCtrlHandler(takeBreak, TRUE);
  // Window-size events are asked for too: the key reader redraws the grid on them. Keys come as
  // key events, which the key reader reads, even where the console was left giving a terminal's
  // bytes (virtual terminal input), which it would take for the keys of their characters.
  constexpr DWORD notWanted = ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
  SetConsoleMode(input_, (inputMode_ & ~notWanted) | ENABLE_WINDOW_INPUT);
  breakIsOff_ = true;
  if (const auto handler = std::exchange(onBreakOff_, {})) handler();
}

void WindowsConsoleServices::restoreBreak() {
  if (!breakIsOff_) return;
  forgetInputMode();
  SetConsoleMode(input_, inputMode_);
  SetConsoleCtrlHandler(takeBreak, FALSE);
  breakIsOff_ = false;
}

std::optional<std::string> WindowsConsoleServices::environmentValue(std::string_view name) const {
  const std::wstring wideName = wideOf(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      break;
    }
    value.resize(length);  // the size asked for, its terminator included
  }
  return codePageOf(value);
}

void WindowsConsoleServices::pause(std::chrono::milliseconds duration) {
  flushStandardOutput();
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

}  // namespace tindre::platform::windows
