#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display.h"

namespace tindre::platform::posix {

// The display on a terminal: the 80x30 grid at the top-left of the alternate screen, drawn with
// escape sequences on an output descriptor that the caller opens, chooses and keeps open.
//
// It keeps the grid it was asked to show (back) and what the terminal shows (front); flush sends
// only the cells that differ, in one write. While the terminal is smaller than the grid it shows
// a one-line notice instead, keeps drawing into the copy, and draws the grid again once the
// terminal is large enough (handleResize).
class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(int outputFd);
  // Gives the terminal back if the grid is still in force.
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // False only when the descriptor is not a terminal. A terminal that reports no size is taken
  // to be large enough; one that is too small gets the notice until it grows.
  bool enterGrid() override;
  void setPalette(const Palette& colours) override;
  void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) override;
  void showCursor(int row, int column, CursorShape shape) override;
  void hideCursor() override;
  void scrollBand() override;
  void blankRows(int first, int last) override;
  void bell() override;
  // Leaves the alternate screen and undoes every mode the grid set; written at once.
  void restore() override;
  void flush() override;

  // Learns the terminal's size again (after SIGWINCH); the next flush draws the whole grid from
  // the copy, or the notice while the terminal is too small.
  void handleResize();

  bool tooSmall() const { return tooSmall_; }
  // Every byte written to the terminal so far, for measurements.
  std::size_t bytesSent() const { return bytesSent_; }

  // What gives the terminal back; also what the emergency handlers write.
  static std::string_view resetSequence();
  // The notice shown while the terminal is smaller than the grid.
  static std::string_view tooSmallNotice();

 private:
  // A cell as it looks: every blank glyph is kept as code 0 in colour 0.
  struct Cell {
    std::uint8_t code = 0;
    std::uint8_t colour = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  using Row = std::array<Cell, gridColumns>;
  using Grid = std::array<Row, gridRows>;

  struct Cursor {
    bool shown = false;
    int row = 1;
    int column = 1;
    CursorShape shape = CursorShape::Block;
  };

  // What the terminal's own state is once the gathered output has been written; nothing means
  // not known, so the next use sends it.
  struct TerminalState {
    int row = 0;  // 0: the position is not known
    int column = 0;
    std::optional<Rgb> foreground;
    std::optional<Rgb> background;
    bool cursorVisible = false;
    std::optional<CursorShape> cursorShape;
  };

  // After a job-control stop gave the terminal back: false while it is away, when nothing may be
  // drawn on it; once it has been taken again, the picture is entered again and drawn whole.
  bool mayDrawAfterStops();
  bool learnSize();
  bool drawing() const { return inGrid_ && !tooSmall_; }
  void repaint();
  void sendNotice();
  void sendRow(int row);
  void sendCursor();
  void moveTo(int row, int column);
  void usePen(std::optional<Rgb> foreground, Rgb background);
  void sendGlyph(int row, int column, const Cell& cell);
  void writeOut();

  const int fd_;
  Palette palette_{};
  Grid back_{};
  Grid front_{};
  Cursor cursor_;
  TerminalState terminal_;
  std::string out_;
  int terminalRows_ = 0;  // 0: the terminal reports no size
  int terminalColumns_ = 0;
  bool inGrid_ = false;
  bool tooSmall_ = false;
  bool repaintAll_ = false;
  bool noticePending_ = false;
  bool gridWritten_ = false;  // whether the terminal has been sent into the grid at all
  std::size_t bytesSent_ = 0;
  int retakesSeen_ = 0;  // how often the terminal had been taken again at the last flush
};

}  // namespace tindre::platform::posix
