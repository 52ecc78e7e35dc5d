// The summary line a crash leaves on standard error, from the line prepared beforehand.
#include "platform/windows/console_restore.h"

#include <gtest/gtest.h>

namespace tindre::platform::windows {
namespace {

// The crash's code names it; the line prepared last is the one written, whole.
TEST(ConsoleRestoreDeathTest, ACrashWritesTheLastPreparedLineNamingTheException) {
  EXPECT_EXIT(
      {
        putBackConsoleModesOnCrash();
        rememberFarewell("tindre: a.rom (1 of 8 written; ended by ", ")");
        rememberFarewell("tindre: b.rom (2 of 8 written; ended by ", ")");
        rememberFarewell("tindre: c.rom (3 of 8 written; ended by ", ")");
        RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
      },
      [](int status) { return static_cast<DWORD>(status) == EXCEPTION_ACCESS_VIOLATION; },
      "tindre: c\\.rom \\(3 of 8 written; ended by exception 0xC0000005\\)");
}

}  // namespace
}  // namespace tindre::platform::windows
