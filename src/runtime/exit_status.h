#pragma once

namespace tindre::exitStatus {

// What main returns after each way the program ends, in one place: a failure must not read as
// success.
inline constexpr int success = 0;  // the normal end, and the break (the user's own choice)
// An error report, a failed close, a file that cannot be opened or read, a refused value, the
// terminal going away.
inline constexpr int failure = 1;
inline constexpr int usage = 2;       // a command line refused before anything ran
// --find and --diff answer a question with success and failure ("found", "the same"), as grep
// and cmp do; trouble (a file that cannot be read, output that cannot be written) is then 2, as
// theirs is, so that a script never takes an unreadable file for an answer.
inline constexpr int trouble = 2;
inline constexpr int lowLevel = 255;  // memory too short to start

}  // namespace tindre::exitStatus
