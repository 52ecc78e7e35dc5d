#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/windows/console_key_source.h"
#include "platform/windows/windows_console_services.h"

namespace tindre::platform::windows {
namespace {

// The mode stays 0 if the handle is no console, and the tests' first check of
// ENABLE_PROCESSED_INPUT then stops them.
DWORD inputMode() {
  DWORD mode = 0;
  GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
  return mode;
}

// Standard input is the console here: the suite runs in a terminal.
TEST(ConsoleBreakTest, BreakOffLetsCtrlCThroughAsAKeyAndRestoreGivesTheModeBack) {
  WindowsConsoleServices console;
  ASSERT_TRUE(console.standardInputIsConsole());
  const DWORD before = inputMode();
  ASSERT_NE(before & ENABLE_PROCESSED_INPUT, 0u) << "a console starts with processed input";

  console.switchBreakOff();
  EXPECT_EQ(inputMode(),
            (before & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT)) | ENABLE_WINDOW_INPUT)
      << "only processed input is switched off, and window-size events asked for";
  console.restoreBreak();
  EXPECT_EQ(inputMode(), before) << "the mode as found";
  console.restoreBreak();
  EXPECT_EQ(inputMode(), before) << "a second restore changes nothing";
}

// A console left giving a terminal's bytes would give the key reader an arrow as ESC, [ and a
// letter: its keys are key events while break checking is off, and the mode comes back after.
TEST(ConsoleBreakTest, BreakOffTakesTheKeysAsKeyEventsWhereTheConsoleWasLeftInTerminalInput) {
  const DWORD found = inputMode();
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  ASSERT_TRUE(SetConsoleMode(input, found | ENABLE_VIRTUAL_TERMINAL_INPUT));
  {
    WindowsConsoleServices console;
    console.switchBreakOff();
    EXPECT_EQ(inputMode() & ENABLE_VIRTUAL_TERMINAL_INPUT, 0u);
    console.restoreBreak();
    EXPECT_EQ(inputMode(), found | ENABLE_VIRTUAL_TERMINAL_INPUT) << "the mode as found";
  }
  SetConsoleMode(input, found);
}

// The child shares this console: what it leaves behind is seen here.
TEST(ConsoleBreakDeathTest, ACrashPutsTheConsoleBack) {
  const DWORD before = inputMode();
  ASSERT_NE(before & ENABLE_PROCESSED_INPUT, 0u);
  EXPECT_EXIT(
      {
        WindowsConsoleServices console;
        console.switchBreakOff();
        putBackConsoleModesOnCrash();
        RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
      },
      [](int status) { return static_cast<DWORD>(status) == EXCEPTION_ACCESS_VIOLATION; }, "");
  // EXPECT_EXIT has waited for the child to end, so this reads the mode after the crash handling.
  EXPECT_EQ(inputMode(), before);
}

// A crash while the start's queries wait for their answers, the input in its terminal mode: the
// mode found before break checking went off is what comes back.
TEST(ConsoleBreakDeathTest, ACrashInTheStartsWaitPutsTheInputModeBack) {
  const DWORD before = inputMode();
  EXPECT_EXIT(
      {
        WindowsConsoleServices console;
        ConsoleKeySource keys(GetStdHandle(STD_INPUT_HANDLE), [] {});
        putBackConsoleModesOnCrash();
        console.whenBreakOff([&keys] {
          std::thread crash([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
          });
          crash.detach();
          // Nothing here answers: the wait lasts until the crash.
          keys.askAtStart(GetStdHandle(STD_OUTPUT_HANDLE), {.graphics = true},
                          std::chrono::seconds(60));
        });
        console.switchBreakOff();
      },
      [](int status) { return static_cast<DWORD>(status) == EXCEPTION_ACCESS_VIOLATION; }, "");
  EXPECT_EQ(inputMode(), before);
}

}  // namespace
}  // namespace tindre::platform::windows
