#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/vt/encoded_display.h"

namespace tindre::platform::posix {

// The display on a terminal: the 80x30 grid at the top-left of the alternate screen, drawn with
// escape sequences on an output descriptor that the caller opens, chooses and keeps open.
//
// The sequences come from the screen encoder, which sends only the cells that differ; this class
// learns the terminal's size, writes each flush in one write, and prepares the way back for the
// emergency handlers. While the terminal is smaller than the grid it shows a one-line notice
// instead, and draws the grid again once the terminal is large enough (handleResize). A terminal
// wide enough shows the side panel beside the grid.
class TerminalDisplay : public vt::EncodedDisplay {
 public:
  // The colours as the terminal shows them: decided once, before the grid is entered.
  explicit TerminalDisplay(int outputFd, vt::DisplayColours colours = {},
                           vt::TerminalTraits traits = {});
  // Gives the terminal back if the grid is still in force.
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // False only when the descriptor is not a terminal. A terminal that reports no size is taken
  // to be large enough; one that is too small gets the notice until it grows.
  bool enterGrid() override;
  // The same for a picture as large as the terminal, with the mouse reported.
  bool enterPicture() override;
  // Leaves the alternate screen and undoes every mode the grid set; written at once.
  void restore() override;
  void flush() override;

  // Learns the terminal's size again (after SIGWINCH); the next flush draws the whole grid from
  // the copy, or the notice while the terminal is too small.
  void handleResize();

  // Whether the kernel's window size tells the cell's pixels; where it does not, the terminal may
  // be asked for them (useAnsweredCellPixels).
  bool windowTellsCellPixels() const;

  // The terminal has the kitty keyboard protocol: pushed with the grid, popped with it.
  void useKeyboardProtocol() { encoder_.useKeyboardProtocol(); }

  // Every byte written to the terminal so far, for measurements.
  std::size_t bytesSent() const { return bytesSent_; }

 private:
  // The terminal's size (its cell's pixels learnt with it); nothing when the descriptor is no
  // terminal.
  std::optional<vt::ScreenEncoder::TerminalSize> terminalSize();
  // After a job-control stop gave the terminal back: false while it is away, when nothing may be
  // drawn on it; once it has been taken again, the picture is entered again and drawn whole.
  bool mayDrawAfterStops();
  void writeOut();

  const int fd_;
  bool gridWritten_ = false;     // whether the terminal has been sent into the grid at all
  std::string rememberedReset_;  // what the emergency handlers write now
  std::size_t bytesSent_ = 0;
  int retakesSeen_ = 0;  // how often the terminal had been taken again at the last flush
};

}  // namespace tindre::platform::posix
