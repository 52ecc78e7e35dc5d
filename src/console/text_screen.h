#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/console_services.h"
#include "platform/display.h"
#include "platform/grid_palette.h"

namespace tindre {

// The system's only output: an 80x30 grid with a cursor and a foreground colour, drawn on the
// platform's display, or written to standard output when that is not the console. Until setMode(12)
// enters the grid (and after restoreDisplay) nothing is drawn on the display; the cursor is still
// kept, and printed characters go to standard output as the start-up text mode shows them.
class TextScreen {
 public:
  static constexpr int rows = platform::gridRows;
  static constexpr int columns = platform::gridColumns;
  static constexpr int bandBottom = platform::Display::bandBottom;
  static constexpr int startUpMode = -1;        // the text mode the program was started in
  static constexpr std::int16_t gridMode = 12;  // 640x480 in 16 colours, the 80x30 grid

  TextScreen(platform::Display& display, platform::ConsoleServices& console);

  // The editor's operations; a refused argument raises 5 before anything changes.
  void setMode(std::int16_t mode);
  void setColour(std::int16_t foreground);
  void locate(std::optional<std::int16_t> row, std::optional<std::int16_t> column);
  void clear();
  void printLine(std::string_view text);
  void writeText(std::string_view text);
  void putChar(std::uint8_t code);
  void newLine();
  void restoreDisplay();

  // Line entry's primitives.
  void putGlyph(std::uint8_t code);
  void moveCursor(int row, int column);
  void showEntryCursor(bool insert);
  void hideEntryCursor();
  void setKeyLine(bool on);
  void bell();

  // Sends what was drawn; called before every wait for input.
  void flush();

  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  int colour() const { return colour_; }
  int mode() const { return mode_; }
  bool keyLineOn() const { return keyLine_; }
  // Whether setMode changed the display since start-up, so that the end must restore it.
  bool modeChangedSinceStartUp() const { return mode_ != startUpMode; }
  bool outputIsConsole() const { return outputIsConsole_; }
  // Whether the redirected standard output shows on the display, after the echo of the typing
  // (a terminal in line mode): the typed line is then written there already.
  bool echoInStandardOutput() const { return display_.showsStandardOutput(); }

 private:
  bool inGrid() const;
  // Printed characters go to standard output when it is not the console, and also before the
  // grid is entered: the start-up text mode is the terminal itself, so that a report made before
  // setMode (or when it is refused) is seen.
  bool textToStandardOutput() const;
  void drawCharacter(std::uint8_t code);
  void lineEnd();
  void drawKeyLine();
  void writeRedirected(std::uint8_t code);

  platform::Display& display_;
  platform::ConsoleServices& console_;
  const bool outputIsConsole_;
  int mode_ = startUpMode;
  int row_ = 1;
  int column_ = 1;
  std::uint8_t colour_ = 15;
  bool keyLine_ = false;
  bool entryCursorShown_ = false;
  int outputColumn_ = 1;  // column count of a redirected standard output, for the fit test
};

}  // namespace tindre
