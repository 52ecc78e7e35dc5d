#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/console_services.h"
#include "platform/windows/console_restore.h"

namespace tindre::platform::windows {

// The console and process services on Windows. A standard handle is the console when
// GetConsoleMode accepts it, tested once at construction. Output to a redirected standard output
// is gathered and written before every read, every pause, at destruction and by
// flushStandardOutput (the console gets it at once). Break checking off means that Ctrl+C and
// Ctrl+Break do not stop the process: the console's processed input is switched off, so Ctrl+C is
// read as a key, and a control handler takes both break events; its keys come as key events
// (no virtual terminal input), whatever mode the console was left in.
class WindowsConsoleServices : public ConsoleServices {
 public:
  WindowsConsoleServices();
  // Writes what is still gathered and puts the break setting back.
  ~WindowsConsoleServices() override;
  WindowsConsoleServices(const WindowsConsoleServices&) = delete;
  WindowsConsoleServices& operator=(const WindowsConsoleServices&) = delete;

  bool standardInputIsConsole() const override { return inputIsConsole_; }
  bool standardOutputIsConsole() const override { return outputIsConsole_; }
  std::optional<std::uint8_t> readStandardInput() override;
  void writeStandardOutput(std::string_view bytes) override;
  void flushStandardOutput() override;
  void switchBreakOff() override;
  void restoreBreak() override;
  // The value in code page 437; a character the code page lacks reads as "?".
  std::optional<std::string> environmentValue(std::string_view name) const override;
  void pause(std::chrono::milliseconds duration) override;

  // Called once, the first time break checking goes off, with the console's input in the mode
  // the keys are read in: where the console is asked what it can show.
  void whenBreakOff(std::function<void()> handler) { onBreakOff_ = std::move(handler); }

  HANDLE inputHandle() const { return input_; }
  HANDLE outputHandle() const { return output_; }

 private:
  HANDLE input_;
  HANDLE output_;
  DWORD inputMode_ = 0;  // as found, when standard input is the console
  const bool inputIsConsole_;
  const bool outputIsConsole_;
  bool breakIsOff_ = false;
  std::string pendingOutput_;
  std::function<void()> onBreakOff_;
};

}  // namespace tindre::platform::windows
