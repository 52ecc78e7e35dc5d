// The summary line a crash leaves on standard error, from the line prepared beforehand.
#include "platform/windows/console_restore.h"

#include <gtest/gtest.h>

#include <string>

namespace tindre::platform::windows {
namespace {

// The crash's code names it; the line prepared last is the one written, whole.
TEST(ConsoleRestoreDeathTest, ACrashWritesTheLastPreparedLineNamingTheException) {
  EXPECT_EXIT(
      {
        putBackConsoleModesOnCrash();
        rememberSignalLine("tindre: a.rom (1 of 8 written; ended by ", ")");
        rememberSignalLine("tindre: b.rom (2 of 8 written; ended by ", ")");
        rememberSignalLine("tindre: c.rom (3 of 8 written; ended by ", ")");
        RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
      },
      [](int status) { return static_cast<DWORD>(status) == EXCEPTION_ACCESS_VIOLATION; },
      "tindre: c\\.rom \\(3 of 8 written; ended by exception 0xC0000005\\)");
}

// The console's ends the control handler sees (its window closing, logging off, shutting down):
// the console put back, then the line naming the end, once.
TEST(ConsoleRestoreDeathTest, EachEndOfTheConsoleWritesTheLineNamingIt) {
  struct End {
    DWORD event;
    const char* named;
  };
  for (const End end :
       {End{CTRL_CLOSE_EVENT, "the console closing"}, End{CTRL_LOGOFF_EVENT, "logging off"},
        End{CTRL_SHUTDOWN_EVENT, "the system shutting down"}}) {
    EXPECT_EXIT(
        {
          rememberSignalLine("tindre: a.rom (1 of 8 written; ended by ", ")");
          putBackOnEndEvent(end.event);
          putBackOnEndEvent(end.event);
          ExitProcess(3);
        },
        ::testing::ExitedWithCode(3),
        std::string("tindre: a\\.rom \\(1 of 8 written; ended by ") + end.named + "\\)")
        << end.named;
  }
}

}  // namespace
}  // namespace tindre::platform::windows
