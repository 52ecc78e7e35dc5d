// What puts the console back when the program does not reach its ordinary end.
#include "platform/windows/console_restore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/prepared_signal_line.h"
#include "platform/windows/handle_writes.h"

namespace tindre::platform::windows {
namespace {

std::atomic<HANDLE> changedInput{nullptr};
std::atomic<DWORD> foundInputMode{0};

// Filled before `displayTaken` is set and read only after it was taken back, so a handler never
// reads it half written.
FoundOutput foundOutput;
std::array<char, 1024> resetBytes{};  // room for every picture entry put back, and the rest
std::size_t resetLength = 0;
std::atomic<bool> displayTaken{false};

PreparedSignalLine preparedLine;

void writeError(std::string_view bytes) {
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (errors == nullptr || errors == INVALID_HANDLE_VALUE) return;
  writeAllTo(errors, bytes);
}

// The summary line on standard error naming what ended the run; once, whoever asks first.
void writeSignalLine(std::string_view cause) {
  const auto line = preparedLine.take();
  if (!line) return;
  writeError(line->beforeCause);
  writeError(cause);
  writeError(line->afterCause);
}

struct EventName {
  DWORD event;
  std::string_view name;
};
constexpr std::array eventNames{
    EventName{CTRL_C_EVENT, "Ctrl+C"},
    EventName{CTRL_BREAK_EVENT, "Ctrl+Break"},
    EventName{CTRL_CLOSE_EVENT, "the console closing"},
    EventName{CTRL_LOGOFF_EVENT, "logging off"},
    EventName{CTRL_SHUTDOWN_EVENT, "the system shutting down"},
};

std::string_view nameOf(DWORD event) {
  for (const EventName& known : eventNames)
    if (known.event == event) return known.name;
  return "the console's end";
}

LONG WINAPI putBackAfterCrash(EXCEPTION_POINTERS* exception) {
  putBackConsoleModes();
  // "exception 0xC0000005": the code says which crash it was.
  std::array<char, 20> cause{'e', 'x', 'c', 'e', 'p', 't', 'i', 'o', 'n', ' ', '0', 'x'};
  const DWORD code =
      exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 0;
  constexpr std::string_view digits = "0123456789ABCDEF";
  for (int k = 0; k < 8; ++k) cause[12 + k] = digits[(code >> (28 - 4 * k)) & 0xF];
  writeSignalLine(std::string_view(cause.data(), cause.size()));
  return EXCEPTION_CONTINUE_SEARCH;  // the crash goes on to end the process as it would have
}

// The grid's own watch on the console's ends. A break is passed on: while break checking is off
// the services' handler takes it as a key; otherwise it ends the program, with the picture put
// back first.
BOOL WINAPI putBackOnEnd(DWORD event) {
  const bool breakEvent = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (!breakEvent || changedInput.load() == nullptr) putBackOnEndEvent(event);
  return FALSE;
}

void watchConsoleEnds() {
  static const bool watching = SetConsoleCtrlHandler(putBackOnEnd, TRUE);
  (void)watching;
}

}  // namespace

void rememberInputMode(HANDLE input, DWORD mode) {
  foundInputMode = mode;
  changedInput = input;
}

void forgetInputMode() {
  changedInput = nullptr;
}

bool inputModeRemembered() {
  return changedInput.load() != nullptr;
}

void rememberDisplay(const FoundOutput& found, std::string_view resetSequence) {
  displayTaken = false;
  foundOutput = found;
  resetLength = std::min(resetSequence.size(), resetBytes.size());
  std::copy_n(resetSequence.begin(), resetLength, resetBytes.begin());
  displayTaken = true;
  watchConsoleEnds();
}

void forgetDisplay() {
  displayTaken = false;
}

void putBackDisplay(const FoundOutput& found, std::string_view resetSequence) {
  writeAllTo(found.handle, resetSequence);  // a console that is gone takes nothing more
  SetConsoleMode(found.handle, found.mode);
  if (found.codePage != 0) SetConsoleOutputCP(found.codePage);
  if (found.cursor.dwSize != 0) SetConsoleCursorInfo(found.handle, &found.cursor);
}

void putBackConsoleModes() {
  if (displayTaken.exchange(false)) {
    putBackDisplay(foundOutput, std::string_view(resetBytes.data(), resetLength));
  }
  if (HANDLE input = changedInput.exchange(nullptr)) SetConsoleMode(input, foundInputMode.load());
}

void rememberSignalLine(std::string_view beforeCause, std::string_view afterCause) {
  preparedLine.prepare(beforeCause, afterCause, "\r\n");
  watchConsoleEnds();
}

void forgetSignalLine() {
  preparedLine.forget();
}

namespace {
// The key a control handler noted, as 0x10000 | character << 8 | scan; 0 for none.
std::atomic<std::uint32_t> notedControlKey{0};
}  // namespace

void noteControlKey(Key key) {
  notedControlKey = 0x10000u | static_cast<std::uint32_t>(key.character) << 8 | key.scan;
  SetEvent(controlKeySignal());
}

std::optional<Key> takeControlKey() {
  // Reset before the key is taken: a key noted meanwhile sets the signal again.
  ResetEvent(controlKeySignal());
  const std::uint32_t noted = notedControlKey.exchange(0);
  if (noted == 0) return std::nullopt;
  return Key{static_cast<std::uint8_t>(noted >> 8), static_cast<std::uint8_t>(noted)};
}

HANDLE controlKeySignal() {
  static const HANDLE signal = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return signal;
}

void putBackOnEndEvent(DWORD event) {
  putBackConsoleModes();
  writeSignalLine(nameOf(event));
}

void putBackConsoleModesOnCrash() {
  SetUnhandledExceptionFilter(putBackAfterCrash);
}

}  // namespace tindre::platform::windows
