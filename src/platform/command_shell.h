#pragma once

namespace tindre::platform {

// The shell a command line that the program prints for pasting (the undo line) is quoted for.
enum class CommandShell { Posix, Cmd };

// cmd.exe on Windows, a POSIX shell elsewhere; each platform's host.cpp says which.
CommandShell pastedCommandShell();

}  // namespace tindre::platform
