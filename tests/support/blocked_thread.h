// Ordering a test's threads without sleeping: one thread waits until another is blocked in the
// kernel (a read, write, poll or select that nothing has ended yet) before it gives that thread
// what it waits for, so the wait is known to have begun first.
#pragma once

#include <sys/types.h>

#include <chrono>

namespace tindre::testing {

// The calling thread's id, to hand to the thread that waits for it.
pid_t currentThread();

// Waits until the thread (of this process) sleeps in a read, a write, poll or select; false when
// it did not within the timeout.
bool waitUntilBlocked(pid_t thread, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace tindre::testing
