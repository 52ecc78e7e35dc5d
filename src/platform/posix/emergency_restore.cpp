// The signal handlers that give the terminal back on every way out, and around a job-control stop.
#include "platform/posix/emergency_restore.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/posix/descriptor_writes.h"
#include "platform/posix/resize_watch.h"
#include "platform/prepared_signal_line.h"

namespace tindre::platform::posix {
namespace {

// Prepared storage only: the handlers read it, never allocate, and call nothing but write,
// tcsetattr, tcgetpgrp, getpgrp, ioctl (FIONREAD), sigaction, sigpending, sigprocmask and raise.
// Each "ready" flag is cleared before its entry is rewritten and set after, so a handler never sees
// a half-written entry.
struct DisplayReset {
  std::array<char, 1024> bytes{};  // room for every picture entry put back, and the rest
  std::size_t length = 0;
  int fd = -1;
};
struct TerminalSettings {
  termios settings{};
  int fd = -1;
};

DisplayReset displayReset;
PreparedSignalLine preparedLine;
TerminalSettings terminalSettings;
termios takenSettings{};
volatile sig_atomic_t displayResetReady = 0;
volatile sig_atomic_t terminalSettingsReady = 0;
volatile sig_atomic_t takenSettingsReady = 0;
// Set by a stop once the terminal was given back; cleared when it is taken again.
volatile sig_atomic_t handedBack = 0;
volatile sig_atomic_t retakes = 0;
// Set by a handler, taken by the key source: lock-free, so both may touch it.
std::atomic<int> typedWhileAway{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Whose default action ends the process, and which may stay ignored when found so (nohup, a job
// started in the background by a shell without job control).
constexpr std::array terminationSignals{
    SIGTERM,   SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};
// Raised by the program's own faults: the kernel ends the process for them even when ignored, so
// they are always caught to give the terminal back first.
constexpr std::array faultSignals{SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr std::array stopSignals{SIGTSTP, SIGTTIN, SIGTTOU};

void writeAll(int fd, const char* bytes, std::size_t length) {
  writeAllInHandler(fd, std::string_view(bytes, length));
}

struct SignalName {
  int number;
  std::string_view name;
};
constexpr std::array signalNames{
    SignalName{SIGTERM, "SIGTERM"},     SignalName{SIGHUP, "SIGHUP"},
    SignalName{SIGINT, "SIGINT"},       SignalName{SIGQUIT, "SIGQUIT"},
    SignalName{SIGUSR1, "SIGUSR1"},     SignalName{SIGUSR2, "SIGUSR2"},
    SignalName{SIGALRM, "SIGALRM"},     SignalName{SIGVTALRM, "SIGVTALRM"},
    SignalName{SIGPROF, "SIGPROF"},     SignalName{SIGXCPU, "SIGXCPU"},
    SignalName{SIGSEGV, "SIGSEGV"},     SignalName{SIGBUS, "SIGBUS"},
    SignalName{SIGABRT, "SIGABRT"},     SignalName{SIGFPE, "SIGFPE"},
    SignalName{SIGILL, "SIGILL"},       SignalName{SIGTRAP, "SIGTRAP"},
    SignalName{SIGSYS, "SIGSYS"},
#ifdef SIGIO
    SignalName{SIGIO, "SIGIO"},
#endif
#ifdef SIGPWR
    SignalName{SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
    SignalName{SIGSTKFLT, "SIGSTKFLT"},
#endif
#ifdef SIGEMT
    SignalName{SIGEMT, "SIGEMT"},
#endif
};

// The decimal digits of a small non-negative number, written into `digits`; gives their count.
std::size_t decimal(int number, std::array<char, 12>& digits) {
  std::array<char, 12> reversed{};
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0 && count < reversed.size());
  for (std::size_t k = 0; k < count; ++k) digits[k] = reversed[count - 1 - k];
  return count;
}

// The name a shell gives it (SIGRTMIN+3 for a real-time one), else "signal N".
void writeSignalName(int fd, int signalNumber) {
  for (const SignalName& known : signalNames) {
    if (known.number == signalNumber) return writeAll(fd, known.name.data(), known.name.size());
  }
  std::array<char, 12> digits{};
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  if (signalNumber >= SIGRTMIN && signalNumber <= SIGRTMAX) {
    constexpr std::string_view realTime = "SIGRTMIN";
    writeAll(fd, realTime.data(), realTime.size());
    if (signalNumber == SIGRTMIN) return;
    writeAll(fd, "+", 1);
    return writeAll(fd, digits.data(), decimal(signalNumber - SIGRTMIN, digits));
  }
#endif
  constexpr std::string_view unnamed = "signal ";
  writeAll(fd, unnamed.data(), unnamed.size());
  writeAll(fd, digits.data(), decimal(signalNumber, digits));
}

// The summary line on standard error, naming the signal; once.
void writeSignalLine(int signalNumber) {
  const auto line = preparedLine.take();
  if (!line) return;
  writeAll(STDERR_FILENO, line->beforeCause.data(), line->beforeCause.size());
  writeSignalName(STDERR_FILENO, signalNumber);
  writeAll(STDERR_FILENO, line->afterCause.data(), line->afterCause.size());
}

// Nothing when a stop already gave it back: the terminal may belong to the shell by now.
void giveTerminalBack() {
  if (handedBack) return;
  if (displayResetReady) writeAll(displayReset.fd, displayReset.bytes.data(), displayReset.length);
  if (terminalSettingsReady) ::tcsetattr(terminalSettings.fd, TCSANOW, &terminalSettings.settings);
}

// With the default action back in place and the signal unblocked, raising it ends the process
// exactly as the signal would have (status, core dump), as if the program had never caught it.
void takeDefaultAction(int signalNumber) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signalNumber, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

void endAsSignal(int signalNumber) {
  takeDefaultAction(signalNumber);
  ::raise(signalNumber);
}

extern "C" void onFatalSignal(int signalNumber) {
  const int savedErrno = errno;
  giveTerminalBack();
  writeSignalLine(signalNumber);
  endAsSignal(signalNumber);
  errno = savedErrno;
}

// Continued with `bg`, the program must leave the terminal to the shell; it takes it again when
// it is continued in the foreground.
bool inForeground() {
  const int fd = terminalSettingsReady ? terminalSettings.fd : displayReset.fd;
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground < 0 || foreground == ::getpgrp();
}

// Only when a stop gave it back and the program is in the foreground again.
void takeTerminalAgain() {
  if (!handedBack || !inForeground()) return;
  if (takenSettingsReady && terminalSettingsReady) {
    ::tcsetattr(terminalSettings.fd, TCSANOW, &takenSettings);
    // What was typed meanwhile went through the cooked settings' line-end translation.
    const tcflag_t given = terminalSettings.settings.c_iflag;
    int waiting = 0;
    if ((given & ICRNL) && !(given & IGNCR) &&
        ::ioctl(terminalSettings.fd, FIONREAD, &waiting) == 0 && waiting > 0)
      typedWhileAway.store(waiting);
  }
  handedBack = 0;
  retakes = retakes + 1;
  wakeResizeWatch();  // a key wait draws the grid again at once
}

// Continued from the background, where a stop's own continue left the terminal to the shell.
extern "C" void onContinue(int) {
  const int savedErrno = errno;
  takeTerminalAgain();
  errno = savedErrno;
}

// A stop raised now would throw away a continue that came while this handler ran (a stop's
// generation discards a pending SIGCONT), and the program would wait stopped for nothing.
bool continuedMeanwhile(bool wasHandedBack) {
  sigset_t pending;
  sigemptyset(&pending);
  if (::sigpending(&pending) == 0 && sigismember(&pending, SIGCONT)) return true;
  // Stopped again while the terminal was away, and given the foreground before the stop was raised.
  return wasHandedBack && inForeground();
}

extern "C" void onStopSignal(int signalNumber) {
  const int savedErrno = errno;
  const bool wasHandedBack = handedBack;
  const bool holdsTerminal = displayResetReady || terminalSettingsReady;
  giveTerminalBack();
  if (holdsTerminal) handedBack = 1;
  // Stops at the raise, as the default action does, and resumes after it once continued. In an
  // orphaned process group the kernel drops the stop, and the terminal is taken again at once.
  // The check comes last, so that as little as possible lies between it and the stop.
  takeDefaultAction(signalNumber);
  if (!continuedMeanwhile(wasHandedBack)) ::raise(signalNumber);
  struct sigaction mine {};
  mine.sa_handler = onStopSignal;
  sigfillset(&mine.sa_mask);
  ::sigaction(signalNumber, &mine, nullptr);
  takeTerminalAgain();
  errno = savedErrno;
}

void install(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);  // nothing else may interrupt the reset half-way
  ::sigaction(signalNumber, &action, nullptr);
}

// One call that installs the handler and gives the disposition before it back: a signal ignored
// at start (nohup, a background job) is ignored again at once. The signals are held back around
// the installing, so none meets the handler in between.
void installUnlessIgnored(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  struct sigaction before {};
  ::sigaction(signalNumber, &action, &before);
  if (before.sa_handler == SIG_IGN) ::sigaction(signalNumber, &before, nullptr);
}

}  // namespace

void rememberTerminalSettings(int fd, const termios& settings) {
  terminalSettingsReady = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminalSettings.settings = settings;
  terminalSettings.fd = fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminalSettingsReady = 1;
}

void forgetTerminalSettings() {
  terminalSettingsReady = 0;
}

void rememberTakenSettings(const termios& settings) {
  takenSettingsReady = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  takenSettings = settings;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  takenSettingsReady = 1;
}

void forgetTakenSettings() {
  takenSettingsReady = 0;
}

void rememberDisplayReset(int fd, std::string_view resetSequence) {
  displayResetReady = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (resetSequence.size() > displayReset.bytes.size()) return;
  std::memcpy(displayReset.bytes.data(), resetSequence.data(), resetSequence.size());
  displayReset.length = resetSequence.size();
  displayReset.fd = fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  displayResetReady = 1;
}

void forgetDisplayReset() {
  displayResetReady = 0;
}

void rememberSignalLine(std::string_view beforeCause, std::string_view afterCause) {
  preparedLine.prepare(beforeCause, afterCause, "\n");
}

void forgetSignalLine() {
  preparedLine.forget();
}

void installEmergencyHandlers() {
  sigset_t everything;
  sigset_t before;
  sigfillset(&everything);
  ::sigprocmask(SIG_SETMASK, &everything, &before);
  for (const int signalNumber : terminationSignals)
    installUnlessIgnored(signalNumber, onFatalSignal);
    // The real-time signals end the process by default too, where there are any (macOS has none).
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    installUnlessIgnored(signalNumber, onFatalSignal);
#endif
  for (const int signalNumber : faultSignals) install(signalNumber, onFatalSignal);
  // Without SA_RESTART: a read of the terminal that the stop interrupted (the shell may have
  // taken its bytes meanwhile) ends with EINTR, so that the key wait draws the grid again first.
  // Every other read and write of the program retries after EINTR.
  for (const int signalNumber : stopSignals) installUnlessIgnored(signalNumber, onStopSignal);
  install(SIGCONT, onContinue);
  // Standard output piped into a reader that went away: the write fails, what it held is dropped,
  // and the edit goes on as the input says.
  ::signal(SIGPIPE, SIG_IGN);
  // A write past a file-size limit then fails with EFBIG, which the file channel reports as a
  // full disk, instead of killing the process in the middle of the edit.
  ::signal(SIGXFSZ, SIG_IGN);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void emergencyExit(int signalNumber) {
  giveTerminalBack();
  writeSignalLine(signalNumber);
  endAsSignal(signalNumber);
  ::_exit(128 + signalNumber);  // only if the signal could not end the process
}

int terminalRetakes() {
  return retakes;
}

bool terminalHandedBack() {
  return handedBack != 0;
}

std::size_t takeTypedWhileAway() {
  return static_cast<std::size_t>(typedWhileAway.exchange(0));
}

}  // namespace tindre::platform::posix
