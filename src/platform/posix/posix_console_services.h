#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "platform/console_services.h"
#include "platform/posix/terminal_session.h"

namespace tindre::platform::posix {

// The console and process services on a POSIX system. The console is the terminal: standard input
// and output are tested for being terminals once, at construction. Output to a redirected standard
// output is gathered and written before every read, every pause, at exit, and by
// flushStandardOutput (a terminal gets it at once); the break setting is the terminal's signal and
// flow-control handling of standard input.
class PosixConsoleServices : public ConsoleServices {
 public:
  // onKeysTaken hears, each time the break is switched off (the terminal's input is raw from
  // then on), how many typed-ahead bytes were typed
  // while the terminal was cooked (TerminalSession::takeCookedTypeAhead).
  explicit PosixConsoleServices(std::function<void(std::size_t)> onKeysTaken = {});
  // Called before the break setting is put back, while the input is still raw.
  void beforeGivingBack(std::function<void()> handler) { beforeGivingBack_ = std::move(handler); }
  // Writes what is still gathered and puts the break setting back.
  ~PosixConsoleServices() override;
  PosixConsoleServices(const PosixConsoleServices&) = delete;
  PosixConsoleServices& operator=(const PosixConsoleServices&) = delete;

  bool standardInputIsConsole() const override { return inputIsConsole_; }
  bool standardOutputIsConsole() const override { return outputIsConsole_; }
  std::optional<std::uint8_t> readStandardInput() override;
  void writeStandardOutput(std::string_view bytes) override;
  void switchBreakOff() override;
  void restoreBreak() override;
  std::optional<std::string> environmentValue(std::string_view name) const override;
  void pause(std::chrono::milliseconds duration) override;

  // Writes what is gathered for standard output; for a wait for a key that does not go through
  // readStandardInput.
  void flushStandardOutput() override;

  // What waits for a redirected standard input that has nothing to read yet, when someone
  // watches a display meanwhile (RedirectedInputWait); without one the read itself waits.
  void setInputWait(std::function<void()> wait) { inputWait_ = std::move(wait); }

 private:
  const bool inputIsConsole_;
  const bool outputIsConsole_;
  std::string pendingOutput_;
  std::function<void()> inputWait_;
  TerminalSession session_;
  std::function<void(std::size_t)> onKeysTaken_;
  std::function<void()> beforeGivingBack_;
};

}  // namespace tindre::platform::posix
