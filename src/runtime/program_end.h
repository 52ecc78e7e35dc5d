#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "runtime/end_services.h"
#include "runtime/run_time_error.h"

namespace tindre {

// Every way out of the program: the normal end, the break, the fatal report, the low-level
// failure. Each runs the one end sequence and gives the exit status for main to return.
class ProgramEnd {
 public:
  // Long enough for a key still held from the failing entry to be let go, short enough not to be
  // noticed; keys pressed during it are discarded.
  static constexpr std::chrono::milliseconds pauseBeforeKeyWait{250};

  explicit ProgramEnd(EndServices& services);

  // Runs the script and then the ending that fits how it stopped: its return, the break, the end
  // of a redirected input, the terminal's hang-up, a run-time error, or memory that ran out
  // (error 7). Gives the exit status.
  int run(const std::function<void()>& script);

  int endProgram();
  int breakProgram();
  // The terminal went away: the end sequence without the key wait, ended as a failure.
  int terminalClosed();
  int reportFatal(std::uint16_t code, std::optional<CallAddress> address = {});
  int reportFatal(const RunTimeError& error);
  // The low-level report's two texts, for a failure before the services can be built (main
  // writes them straight to standard output and returns exitStatus::lowLevel).
  static std::array<std::string_view, 2> lowLevelReport(std::uint16_t message);

  std::uint16_t currentError() const { return currentError_; }

 private:
  int shutDown(int exitStatus);
  void closeChannels();
  void waitForAnyKey();
  static void unlessHungUp(const std::function<void()>& step);

  EndServices& services_;
  std::uint16_t currentError_ = 0;
};

}  // namespace tindre
