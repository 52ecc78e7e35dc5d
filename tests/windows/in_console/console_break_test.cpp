#include <gtest/gtest.h>

#include "platform/windows/windows_console_services.h"

namespace tindre::platform::windows {
namespace {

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
  EXPECT_EQ(inputMode(), before & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT))
      << "only processed input is switched off";
  console.restoreBreak();
  EXPECT_EQ(inputMode(), before) << "the mode as found";
  console.restoreBreak();
  EXPECT_EQ(inputMode(), before) << "a second restore changes nothing";
}

}  // namespace
}  // namespace tindre::platform::windows
