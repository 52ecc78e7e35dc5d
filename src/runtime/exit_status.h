#pragma once

namespace tindre::exitStatus {

// What main returns after each way the program ends, in one place: a failure must not read as
// success.
inline constexpr int success = 0;  // the normal end, and the break (the user's own choice)
// An error report, a failed close, a file that cannot be opened or read, a refused value, the
// terminal going away.
inline constexpr int failure = 1;
inline constexpr int usage = 2;       // a command line refused before anything ran
inline constexpr int lowLevel = 255;  // memory too short to start

}  // namespace tindre::exitStatus
