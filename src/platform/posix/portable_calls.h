#pragma once

// The one place for the calls that only some POSIX systems have (Linux and FreeBSD have pipe2;
// macOS and the other BSDs do not): each has its portable fallback beside it, so that everything
// else in this folder uses what every POSIX system has.
namespace tindre::platform::posix {

// A pipe whose two ends are non-blocking and closed on exec: ends[0] reads, ends[1] writes.
// False, with errno set and nothing left open, when it could not be made.
bool openNonBlockingPipe(int ends[2]);

// The same with the fallback alone (pipe, then fcntl on each end), whatever the system; the tests
// run it where pipe2 would be used.
bool openNonBlockingPipeWithoutPipe2(int ends[2]);

}  // namespace tindre::platform::posix
