#pragma once

// Terminal resizes (and the continue after a stop), as something a key wait can poll for: the
// SIGWINCH handler does nothing but write a byte to a self-pipe (non-blocking, close-on-exec).
namespace tindre::platform::posix {

// The pipe's read end, to poll for POLLIN; the first call starts the watch. -1 when it could not
// be started (poll skips a negative descriptor).
int resizeWatchFd();
// Empties the pipe; true when the terminal was resized since the last call.
bool drainResizeWatch();
// Wakes the watcher as a resize would; async-signal-safe, and nothing when the watch is not on.
void wakeResizeWatch();

}  // namespace tindre::platform::posix
