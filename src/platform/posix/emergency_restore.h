#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

// The only process-wide state: what a signal handler needs to give the terminal back, to say on
// standard error what the run did, and to take the terminal again after a job-control stop. The
// handlers use async-signal-safe calls only (write, tcsetattr, tcgetpgrp and the signal calls), on
// storage prepared beforehand.
namespace tindre::platform::posix {

// The terminal settings to put back on an emergency exit or a stop: fd's, as saved before the
// program changed them.
void rememberTerminalSettings(int fd, const termios& settings);
void forgetTerminalSettings();
// The settings in force while the program has the terminal, put back after a stop once the
// program is in the foreground again.
void rememberTakenSettings(const termios& settings);
void forgetTakenSettings();
// The bytes that give the display back (main screen, cursor shown), written to fd.
void rememberDisplayReset(int fd, std::string_view resetSequence);
void forgetDisplayReset();
// The summary line a signal that ends the process writes on standard error after the terminal is
// given back: beforeCause, the signal's name, afterCause, a line feed. A line too long for the
// prepared storage leaves none.
void rememberSignalLine(std::string_view beforeCause, std::string_view afterCause);
void forgetSignalLine();

// Every signal whose default action ends the process: give the terminal back, then end as the
// signal would. Those ignored at start (nohup, a background job) stay ignored, faults excepted.
// SIGTSTP, SIGTTIN and SIGTTOU give the terminal back and stop; the continue takes it again.
// SIGPIPE and SIGXFSZ are ignored: the failed write says what happened.
void installEmergencyHandlers();
// Gives the terminal back and ends the process as the signal would: the signal handlers' way out.
[[noreturn]] void emergencyExit(int signalNumber);

// How often the terminal has been taken again after a stop; a display that saw another count
// last time must enter its picture again and draw it whole.
int terminalRetakes();
// Whether the terminal is given back now (stopped, or continued in the background): nothing may
// be drawn on it until it is taken again.
bool terminalHandedBack();
// How many bytes waited in the terminal's input queue when it was taken again, typed while it was
// given back (cooked, turning Enter into a line feed); given once.
std::size_t takeTypedWhileAway();

}  // namespace tindre::platform::posix
