#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tindre::platform {

// The operating system's standard handles, break setting, environment and pause. The process ends
// by main's return, never from inside these.
class ConsoleServices {
 public:
  virtual ~ConsoleServices() = default;

  // Whether each standard handle is the console; settled once, at start-up.
  virtual bool standardInputIsConsole() const = 0;
  virtual bool standardOutputIsConsole() const = 0;
  // The next byte of a redirected standard input, or nothing at its end.
  virtual std::optional<std::uint8_t> readStandardInput() = 0;
  // Bytes to a redirected standard output, in order and unchanged.
  virtual void writeStandardOutput(std::string_view bytes) = 0;
  // Sends what a redirected standard output has gathered; called before every wait for input.
  virtual void flushStandardOutput() = 0;

  // The break setting, switched off (on a terminal: raw mode) at start-up so that the break,
  // flow-control and signal keys reach the program as keys; put back exactly as found at the end.
  virtual void switchBreakOff() = 0;
  virtual void restoreBreak() = 0;

  virtual std::optional<std::string> environmentValue(std::string_view name) const = 0;
  // Sleeps (never spins) for about the given time.
  virtual void pause(std::chrono::milliseconds duration) = 0;
};

}  // namespace tindre::platform
