#pragma once

#include <string_view>

// The only process-wide state: what a signal handler needs to give the terminal back.
// Everything here is async-signal-safe at the point of use (write and tcsetattr only).
namespace tindre::platform::posix {

// The terminal settings to put back on an emergency exit (the saved termios of fd).
void rememberTerminalSettings(int fd);
void forgetTerminalSettings();
// The bytes that give the display back (main screen, cursor shown), written to fd.
void rememberDisplayReset(int fd, std::string_view resetSequence);
void forgetDisplayReset();
// SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGABRT, SIGFPE: give the terminal back,
// then end as the signal would.
void installEmergencyHandlers();
// Gives the terminal back and ends the process as the signal would; used for a hang-up of the
// terminal seen by a read, too.
[[noreturn]] void emergencyExit(int signalNumber);

}  // namespace tindre::platform::posix
