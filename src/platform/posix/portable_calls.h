#pragma once

#include <poll.h>
#include <sys/types.h>

// The one place for the calls that only some POSIX systems have, or have only in part (Linux and
// FreeBSD have pipe2, macOS and the other BSDs do not; macOS's poll does not take devices, the
// terminal among them): each has its portable fallback beside it, so that everything else in this
// folder uses what every POSIX system has.
namespace tindre::platform::posix {

// poll, as every caller in this folder uses it: POLLIN and POLLOUT asked for, POLLIN, POLLOUT,
// POLLHUP, POLLERR and POLLNVAL reported, a negative descriptor skipped. On macOS it is
// waitWithSelect.
int waitForDescriptors(pollfd* fds, nfds_t count, int timeoutMilliseconds);

// The same with select, whatever the system; the tests run it where poll would be used. A hang-up
// shows as POLLIN (the read then says what happened), a descriptor that is not open as POLLNVAL.
int waitWithSelect(pollfd* fds, nfds_t count, int timeoutMilliseconds);

// A pipe whose two ends are non-blocking and closed on exec: ends[0] reads, ends[1] writes.
// False, with errno set and nothing left open, when it could not be made.
bool openNonBlockingPipe(int ends[2]);

// The same with the fallback alone (pipe, then fcntl on each end), whatever the system; the tests
// run it where pipe2 would be used.
bool openNonBlockingPipeWithoutPipe2(int ends[2]);

// An advisory write lock on length bytes from start, taken without waiting: 0, or -1 with errno
// (EACCES or EAGAIN when another holds a lock there). Where the system has open-file-description
// locks (Linux), the lock belongs to this descriptor alone, so that no other close in the process
// drops it and a second open in this process is refused like any other; elsewhere it is the
// process's lock.
int lockRangeForWriting(int fd, off_t start, off_t length);

// Sends the descriptor's data (and the size that reaches it) through to the medium, past the
// drive's own cache where the system can say so (macOS's F_FULLFSYNC).
int flushDataToMedium(int fd);

}  // namespace tindre::platform::posix
