// Standard input and output, the break setting, the pause and the exit on a POSIX system.
#include "platform/posix/posix_console_services.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/posix/descriptor_writes.h"
#include "platform/posix/portable_calls.h"

namespace tindre::platform::posix {
namespace {

// Enough to keep the number of writes small without holding output back for long.
constexpr std::size_t outputBufferLimit = 4096;

void waitFor(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (waitForDescriptors(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

PosixConsoleServices::PosixConsoleServices(std::function<void(std::size_t)> onKeysTaken)
    : inputIsConsole_(::isatty(STDIN_FILENO) == 1),
      outputIsConsole_(::isatty(STDOUT_FILENO) == 1),
      session_(STDIN_FILENO),
      onKeysTaken_(std::move(onKeysTaken)) {}

PosixConsoleServices::~PosixConsoleServices() {
  flushStandardOutput();
  restoreBreak();
}

std::optional<std::uint8_t> PosixConsoleServices::readStandardInput() {
  // Whoever feeds the input may be waiting for what was written before it.
  flushStandardOutput();
  if (inputWait_) inputWait_();
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got == 0) return std::nullopt;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waitFor(STDIN_FILENO, POLLIN);
      continue;
    }
    return std::nullopt;  // an input that fails ends like one that is exhausted
  }
}

void PosixConsoleServices::writeStandardOutput(std::string_view bytes) {
  pendingOutput_.append(bytes);
  // A terminal shows it now; a file or pipe gets it in fewer, larger writes.
  if (outputIsConsole_ || pendingOutput_.size() >= outputBufferLimit) flushStandardOutput();
}

void PosixConsoleServices::flushStandardOutput() {
  writeAll(STDOUT_FILENO, pendingOutput_);  // a reader that is gone cannot take the rest anyway
  pendingOutput_.clear();
}

void PosixConsoleServices::switchBreakOff() {
  if (!inputIsConsole_) return;
  session_.switchBreakOff();
  const std::size_t cooked = session_.takeCookedTypeAhead();
  if (onKeysTaken_ && session_.switchedOff()) onKeysTaken_(cooked);
}

void PosixConsoleServices::restoreBreak() {
  if (beforeGivingBack_ && session_.switchedOff()) beforeGivingBack_();
  session_.restore();
}

std::optional<std::string> PosixConsoleServices::environmentValue(std::string_view name) const {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void PosixConsoleServices::pause(std::chrono::milliseconds duration) {
  flushStandardOutput();
  // Slept in the kernel (and resumed after a signal), never spun.
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

}  // namespace tindre::platform::posix
