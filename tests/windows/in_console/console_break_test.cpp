/*
 * Checks the input mode of the real console around switching break off, restoring it and crashing.
 * Each test reads the mode first and compares later readings with it, so the expectations fit
 * whatever other mode bits the console started with.
 */
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tindre::platform::windows
