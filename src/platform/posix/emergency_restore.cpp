#include "platform/posix/emergency_restore.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace tindre::platform::posix {
namespace {

// Prepared storage only: the handlers read it, never allocate, and call nothing but write,
// tcsetattr, sigaction, sigprocmask and raise. Each "ready" flag is cleared before its entry is
// rewritten and set after, so a handler never sees a half-written entry.
struct DisplayReset {
  std::array<char, 256> bytes{};
  std::size_t length = 0;
  int fd = -1;
};
struct TerminalSettings {
  termios settings{};
  int fd = -1;
};

DisplayReset displayReset;
TerminalSettings terminalSettings;
volatile sig_atomic_t displayResetReady = 0;
volatile sig_atomic_t terminalSettingsReady = 0;

// SIGPIPE too: standard output piped into a reader that went away must not leave the terminal
// in the grid.
constexpr std::array<int, 5> terminationSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
constexpr std::array<int, 4> faultSignals{SIGSEGV, SIGBUS, SIGABRT, SIGFPE};

void writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void giveTerminalBack() {
  if (displayResetReady) writeAll(displayReset.fd, displayReset.bytes.data(), displayReset.length);
  if (terminalSettingsReady) ::tcsetattr(terminalSettings.fd, TCSANOW, &terminalSettings.settings);
}

// With the default action back in place and the signal unblocked, raising it ends the process
// exactly as the signal would have (status, core dump), as if the program had never caught it.
void endAsSignal(int signalNumber) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signalNumber, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
}

extern "C" void onFatalSignal(int signalNumber) {
  const int savedErrno = errno;
  giveTerminalBack();
  endAsSignal(signalNumber);
  errno = savedErrno;
}

void install(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigfillset(&action.sa_mask);  // nothing else may interrupt the reset half-way
  ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void rememberTerminalSettings(int fd) {
  terminalSettingsReady = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (::tcgetattr(fd, &terminalSettings.settings) != 0) return;
  terminalSettings.fd = fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminalSettingsReady = 1;
}

void forgetTerminalSettings() {
  terminalSettingsReady = 0;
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

void installEmergencyHandlers() {
  for (const int signalNumber : terminationSignals) {
    // A signal ignored by whoever started the program (nohup, a background job) stays ignored.
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    if (current.sa_handler != SIG_IGN) install(signalNumber);
  }
  for (const int signalNumber : faultSignals) install(signalNumber);
  // A write past a file-size limit then fails with EFBIG, which the file channel reports as a
  // full disk, instead of killing the process in the middle of the edit.
  ::signal(SIGXFSZ, SIG_IGN);
}

void emergencyExit(int signalNumber) {
  giveTerminalBack();
  endAsSignal(signalNumber);
  ::_exit(128 + signalNumber);  // only if the signal could not end the process
}

}  // namespace tindre::platform::posix
