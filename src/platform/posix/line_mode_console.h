#pragma once

#include <string>

#include "platform/console_services.h"

namespace tindre::platform::posix {

// The console services when standard output is a terminal that cannot address the cursor: that
// terminal is written as a redirected standard output is, so the text screen sends it the same
// bytes a file would get, and the line mode's echo joins them in order (writeStandardOutput
// takes both). What is gathered goes out in one write before every wait for input, every pause
// and at the end. Everything else passes to the console underneath.
class LineModeConsole : public ConsoleServices {
 public:
  explicit LineModeConsole(ConsoleServices& inner) : inner_(inner) {}
  ~LineModeConsole() override;
  LineModeConsole(const LineModeConsole&) = delete;
  LineModeConsole& operator=(const LineModeConsole&) = delete;

  bool standardInputIsConsole() const override { return inner_.standardInputIsConsole(); }
  bool standardOutputIsConsole() const override { return false; }
  std::optional<std::uint8_t> readStandardInput() override;
  void writeStandardOutput(std::string_view bytes) override { pending_.append(bytes); }
  void flushStandardOutput() override;
  void switchBreakOff() override { inner_.switchBreakOff(); }
  void restoreBreak() override;
  std::optional<std::string> environmentValue(std::string_view name) const override {
    return inner_.environmentValue(name);
  }
  void pause(std::chrono::milliseconds duration) override;

  // Writes the terminal's current line again (the prompt and the line as typed, echo and all),
  // from its start: after a job-control stop and continue the shell's lines stand below it.
  void showLineAgain();

 private:
  ConsoleServices& inner_;
  std::string pending_;
  std::string lineSoFar_;  // what was sent since the last line feed
};

}  // namespace tindre::platform::posix
