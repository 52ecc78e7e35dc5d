// The processes a test starts. Every one carries a mark in its environment naming the build and
// the test process it came from, so that what a test leaves running is found: by the test
// process itself as it ends, and by the sweep after the whole run.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tindre::testing {

// Sets the mark in this process's environment, for every child started from now on.
void markChildProcesses();
// "NAME=value" of the mark, for a child started with an environment of its own.
std::string processMark();

// The live processes (zombies left out) that carry this test process's mark.
std::vector<pid_t> markedProcesses();
// Waits until no marked process is left, up to timeout; true when none is.
bool waitUntilNoMarkedProcess(std::chrono::milliseconds timeout);

// The whole of a file under /proc, or as much of it as could be read (a process that ends while
// its files are read leaves them unreadable); never throws, as a stream reading it would.
std::string readProcFile(const std::string& path);

// The live processes of a session (the session leader's id).
std::vector<pid_t> sessionMembers(pid_t session);
// Kills every process of the session and waits until they are gone; the leader, a child of this
// process, is reaped, and its wait status returned (-1 when it was no child to reap).
int endSession(pid_t session);

}  // namespace tindre::testing
