// What puts the console back when the program does not reach its ordinary end.
#include "platform/windows/console_restore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>

namespace tindre::platform::windows {
namespace {

std::atomic<HANDLE> changedInput{nullptr};
std::atomic<DWORD> foundInputMode{0};

// Filled before `displayTaken` is set and read only after it was taken back, so a handler never
// reads it half written.
FoundOutput foundOutput;
std::array<char, 512> resetBytes{};
std::size_t resetLength = 0;
std::atomic<bool> displayTaken{false};

// Two of them: the program fills the one not shown, then shows it. The control handler runs on a
// thread of its own, so it first claims the line: from then on the program fills none, and the
// one shown when the claim was made stays as it was.
struct Farewell {
  std::array<char, 16 * 1024> bytes{};
  std::size_t causeAt = 0;  // where the cause's name goes
  std::size_t length = 0;
};
std::array<Farewell, 2> farewells;
std::atomic<int> farewellShown{-1};  // -1 for none
std::atomic<bool> farewellClaimed{false};

void writeError(std::string_view bytes) {
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (errors == nullptr || errors == INVALID_HANDLE_VALUE) return;
  for (std::string_view rest = bytes; !rest.empty();) {
    DWORD written = 0;
    if (!WriteFile(errors, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    rest.remove_prefix(written);
  }
}

// The summary line on standard error naming what ended the run; once, whoever asks first.
void sayFarewell(std::string_view cause) {
  if (farewellClaimed.exchange(true)) return;
  const int shown = farewellShown.load();
  if (shown < 0) return;
  const Farewell& farewell = farewells[static_cast<std::size_t>(shown)];
  writeError(std::string_view(farewell.bytes.data(), farewell.causeAt));
  writeError(cause);
  writeError(std::string_view(farewell.bytes.data() + farewell.causeAt,
                              farewell.length - farewell.causeAt));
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
  sayFarewell(std::string_view(cause.data(), cause.size()));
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
  for (std::string_view rest = resetSequence; !rest.empty();) {
    DWORD written = 0;
    if (!WriteFile(found.handle, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
        written == 0) {
      break;  // a console that is gone takes nothing more
    }
    rest.remove_prefix(written);
  }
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

void rememberFarewell(std::string_view beforeCause, std::string_view afterCause) {
  if (farewellClaimed.load()) return;  // the handler is writing the one shown
  const int shown = farewellShown.load();
  const int next = shown == 0 ? 1 : 0;
  Farewell& farewell = farewells[static_cast<std::size_t>(next)];
  constexpr std::string_view lineEnd = "\r\n";
  const std::size_t length = beforeCause.size() + afterCause.size() + lineEnd.size();
  if (length > farewell.bytes.size()) {
    farewellShown = -1;
    return;
  }
  char* at = std::copy(beforeCause.begin(), beforeCause.end(), farewell.bytes.begin());
  at = std::copy(afterCause.begin(), afterCause.end(), at);
  std::copy(lineEnd.begin(), lineEnd.end(), at);
  farewell.causeAt = beforeCause.size();
  farewell.length = length;
  farewellShown = next;
  watchConsoleEnds();
}

void forgetFarewell() {
  farewellShown = -1;
}

void putBackOnEndEvent(DWORD event) {
  putBackConsoleModes();
  sayFarewell(nameOf(event));
}

void putBackConsoleModesOnCrash() {
  SetUnhandledExceptionFilter(putBackAfterCrash);
}

}  // namespace tindre::platform::windows
