#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/vt/encoded_display.h"
#include "platform/windows/console_restore.h"

namespace tindre::platform::windows {

// The colours of the grid on the console: the depth asked for, else none when NO_COLOR is set and
// not empty, else 24-bit colour, which every console with VT mode shows.
vt::DisplayColours consoleColours(std::optional<vt::ColourDepth> asked,
                                  const std::optional<std::string>& noColor);

// The display on the Windows console: the 80x30 grid at the top-left of the alternate screen,
// drawn with the same escape sequences as on a POSIX terminal, with the console in VT mode
// (virtual terminal processing) and its output code page UTF-8 while the grid is in force.
//
// The sequences come from the screen encoder; this class learns the console window's size, writes
// each flush in one write, and puts back the output's mode, code page and cursor when the grid
// ends, or, through the console's control handler and the crash filter, when the program does not
// get that far. While the window is smaller than the grid it shows a one-line notice instead; a
// window wide enough shows the side panel beside the grid.
class ConsoleDisplay : public vt::EncodedDisplay {
 public:
  // The console output handle, which the caller opens and keeps open.
  explicit ConsoleDisplay(HANDLE output, vt::DisplayColours colours = {});
  // Gives the console back if the grid is still in force.
  ~ConsoleDisplay() override;
  ConsoleDisplay(const ConsoleDisplay&) = delete;
  ConsoleDisplay& operator=(const ConsoleDisplay&) = delete;

  // False when the handle is no console or the console has no VT mode (before Windows 10 1809).
  bool enterGrid() override;
  // The same for a picture as large as the window. The console's keys come as key events, not
  // as terminal bytes, so no mouse reports are asked for.
  bool enterPicture() override;
  // Leaves the alternate screen, undoes every mode the grid set and puts the console's own
  // settings back; written at once.
  void restore() override;
  void flush() override;

  // Learns the window's size again (after a window-size event); the next flush draws the whole
  // grid, or the notice while the window is too small.
  void handleResize();

  std::size_t bytesSent() const { return bytesSent_; }

 private:
  std::optional<vt::ScreenEncoder::TerminalSize> windowSize() const;
  void writeOut(std::string_view bytes);

  const HANDLE output_;
  FoundOutput found_;
  bool consoleTaken_ = false;    // VT mode and code page set, settings remembered
  std::string rememberedReset_;  // what the emergency restore writes now
  std::size_t bytesSent_ = 0;
};

}  // namespace tindre::platform::windows
