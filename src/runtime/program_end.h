#pragma once

#include <cstdint>
#include <optional>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "files/file_channel.h"
#include "platform/console_services.h"
#include "runtime/run_time_error.h"

namespace tindre {

// Every way out of the program: the normal end, the break, the fatal report, the low-level
// failure. Each ends in the one end sequence, and none returns.
class ProgramEnd {
 public:
  ProgramEnd(TextScreen& screen, Keyboard& keyboard, FileChannel& channels,
             platform::ConsoleServices& console);

  [[noreturn]] void endProgram();
  [[noreturn]] void breakProgram();
  [[noreturn]] void reportFatal(std::uint16_t code, std::optional<CallAddress> address = {});
  [[noreturn]] void reportFatal(const RunTimeError& error);
  [[noreturn]] void shutDown(int exitCode);
  [[noreturn]] void reportLowLevel(std::uint16_t message);

  std::uint16_t currentError() const { return currentError_; }

 private:
  void closeChannels();
  [[noreturn]] void exitProcess(int exitCode);
  void waitForAnyKey();

  TextScreen& screen_;
  Keyboard& keyboard_;
  FileChannel& channels_;
  platform::ConsoleServices& console_;
  std::uint16_t currentError_ = 0;
};

}  // namespace tindre
