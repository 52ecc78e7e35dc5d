// What puts the console back when the program does not reach its ordinary end.
#include "platform/windows/console_restore.h"

#include <algorithm>
#include <array>
#include <atomic>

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

LONG WINAPI putBackAfterCrash(EXCEPTION_POINTERS*) {
  putBackConsoleModes();
  return EXCEPTION_CONTINUE_SEARCH;  // the crash goes on to end the process as it would have
}

// The grid's own watch on the console's ends. A break is passed on: while break checking is off
// the services' handler takes it as a key; otherwise it ends the program, with the picture put
// back first.
BOOL WINAPI putBackOnEnd(DWORD event) {
  const bool breakEvent = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (!breakEvent || changedInput.load() == nullptr) putBackConsoleModes();
  return FALSE;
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
  static const bool watching = SetConsoleCtrlHandler(putBackOnEnd, TRUE);
  (void)watching;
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

void putBackConsoleModesOnCrash() {
  SetUnhandledExceptionFilter(putBackAfterCrash);
}

}  // namespace tindre::platform::windows
