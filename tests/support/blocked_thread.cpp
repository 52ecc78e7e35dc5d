// A thread's state from /proc: its scheduling state, and the system call it sleeps in.
#include "support/blocked_thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

#include "support/test_processes.h"

namespace tindre::testing {
namespace {

constexpr long waitingCalls[] = {
    SYS_read,       SYS_write, SYS_ppoll, SYS_pselect6, SYS_epoll_pwait,
#ifdef SYS_poll
    SYS_poll,
#endif
#ifdef SYS_select
    SYS_select,
#endif
#ifdef SYS_epoll_wait
    SYS_epoll_wait,
#endif
};

std::string taskFile(pid_t thread, const char* name) {
  return readProcFile("/proc/self/task/" + std::to_string(thread) + "/" + name);
}

// Sleeping ('S'), in one of the calls by which a program waits for input.
bool blockedNow(pid_t thread) {
  const std::string stat = taskFile(thread, "stat");
  const auto afterName = stat.rfind(") ");
  if (afterName == std::string::npos || stat.compare(afterName + 2, 1, "S") != 0) return false;
  // "<number> <arguments...>" while in a call; "running", or -1 outside one.
  const std::string call = taskFile(thread, "syscall");
  if (call.empty() || call[0] < '0' || call[0] > '9') return false;
  const long number = std::stol(call);
  return std::find(std::begin(waitingCalls), std::end(waitingCalls), number) !=
         std::end(waitingCalls);
}

}  // namespace

pid_t currentThread() {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool waitUntilBlocked(pid_t thread, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!blockedNow(thread)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tindre::testing
