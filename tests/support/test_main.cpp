// The main of every POSIX suite: the developer's own terminal variables and terminal database are
// set aside, the processes a test starts carry its mark, and a test process that ends with one of
// them still running fails, naming it, after ending it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "support/scratch_folder.h"
#include "support/test_processes.h"

namespace {

std::string commandLineOf(pid_t pid) {
  std::string text = tindre::testing::readProcFile("/proc/" + std::to_string(pid) + "/cmdline");
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // What the developer's own shell says of its terminal is not the terminal a test makes: inside
  // tmux every child would take itself for inside a multiplexer, and an Esc time of the shell's
  // would change every key wait.
  for (const char* name : {"TMUX", "TINDRE_ESC_MS", "LC_TERMINAL"}) ::unsetenv(name);
  // Nor are the developer's own terminfo entries the system's that the tests expect: the library
  // looks in TERMINFO, then ~/.terminfo, then TERMINFO_DIRS. HOME leads to an empty folder of this
  // process's own, for it and everything it starts; a test that wants entries sets them itself.
  const tindre::testing::ScratchFolder home;
  if (!home.made()) {
    std::fprintf(stderr, "no folder for HOME: %s\n", home.whyNot().c_str());
    return 1;
  }
  ::setenv("HOME", home.path().c_str(), 1);
  for (const char* name : {"TERMINFO", "TERMINFO_DIRS"}) ::unsetenv(name);
  tindre::testing::markChildProcesses();
  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  // A process that was told to end may take a moment to go.
  if (tindre::testing::waitUntilNoMarkedProcess(std::chrono::seconds(2))) return status;
  for (const pid_t left : tindre::testing::markedProcesses()) {
    std::fprintf(stderr, "a process the test started is still running, now killed: %d %s\n",
                 static_cast<int>(left), commandLineOf(left).c_str());
    ::kill(left, SIGKILL);
  }
  return 1;
}
