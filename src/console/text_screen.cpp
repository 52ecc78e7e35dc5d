// The 80x30 text grid: cursor, colour, wrap and scroll, drawn on the display or written out.
#include "console/text_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "runtime/run_time_error.h"

namespace tindre {
namespace {

constexpr int tabWidth = 8;
constexpr int keyLineRow = TextScreen::rows;
constexpr std::uint8_t blank = ' ';

static_assert(gridPalette[6] == platform::Rgb{170, 85, 0});
static_assert(gridPalette[9] == platform::Rgb{85, 85, 255});

// The codes that putChar acts on instead of drawing their glyphs.
namespace control {
constexpr std::uint8_t Bell = 7;
constexpr std::uint8_t Tab = 9;
constexpr std::uint8_t LineFeed = 10;
constexpr std::uint8_t Home = 11;
constexpr std::uint8_t FormFeed = 12;
constexpr std::uint8_t Return = 13;
constexpr std::uint8_t Right = 28;
constexpr std::uint8_t Left = 29;
constexpr std::uint8_t Up = 30;
constexpr std::uint8_t Down = 31;
}  // namespace control

}  // namespace

TextScreen::TextScreen(platform::Display& display, platform::ConsoleServices& console)
    : display_(display), console_(console), outputIsConsole_(console.standardOutputIsConsole()) {}

void TextScreen::setMode(std::int16_t mode) {
  if (mode < 0 || mode > 255) RunTimeError::raise(error::IllegalFunctionCall);
  if (mode == mode_) return;
  if (mode != gridMode || !display_.enterGrid()) RunTimeError::raise(error::IllegalFunctionCall);
  display_.setPalette(gridPalette);
  mode_ = gridMode;
  colour_ = 15;
  row_ = 1;
  column_ = 1;
  keyLine_ = false;
  entryCursorShown_ = false;
}

void TextScreen::setColour(std::int16_t foreground) {
  if (foreground < 0 || foreground > 15) RunTimeError::raise(error::IllegalFunctionCall);
  colour_ = static_cast<std::uint8_t>(foreground);
}

void TextScreen::locate(std::optional<std::int16_t> row, std::optional<std::int16_t> column) {
  const int lastRow = keyLine_ ? bandBottom : rows;
  if (row && (*row < 1 || *row > lastRow)) RunTimeError::raise(error::IllegalFunctionCall);
  if (column && (*column < 1 || *column > columns)) RunTimeError::raise(error::IllegalFunctionCall);
  if (row) row_ = *row;
  if (column) column_ = *column;
}

void TextScreen::clear() {
  if (inGrid()) display_.blankRows(1, rows);
  if (keyLine_) drawKeyLine();
  row_ = 1;
  column_ = 1;
}

void TextScreen::printLine(std::string_view text) {
  const int column = textToStandardOutput() ? outputColumn_ : column_;
  const auto room = static_cast<std::ptrdiff_t>(columns - (column - 1));
  if (!text.empty() && static_cast<std::ptrdiff_t>(text.size()) > room && column != 1) newLine();
  writeText(text);
  newLine();
}

void TextScreen::writeText(std::string_view text) {
  for (const char byte : text) putChar(static_cast<std::uint8_t>(byte));
}

void TextScreen::putChar(std::uint8_t code) {
  if (textToStandardOutput()) {
    writeRedirected(code);
    return;
  }
  switch (code) {
    case control::Bell:
      display_.bell();
      break;
    case control::Tab:
      do {
        drawCharacter(blank);
      } while ((column_ - 1) % tabWidth != 0);
      break;
    case control::LineFeed:
    case control::Return:
      lineEnd();
      break;
    case control::Home:
      row_ = 1;
      column_ = 1;
      break;
    case control::FormFeed:
      clear();
      break;
    case control::Right:
      if (column_ < columns) {
        ++column_;
      } else if (row_ < bandBottom) {
        ++row_;
        column_ = 1;
      }
      break;
    case control::Left:
      if (column_ > 1) {
        --column_;
      } else if (row_ > 1 && row_ <= bandBottom) {
        --row_;
        column_ = columns;
      }
      break;
    case control::Up:
      if (row_ > 1 && row_ <= bandBottom) --row_;
      break;
    case control::Down:
      if (row_ < bandBottom) ++row_;
      break;
    default:
      drawCharacter(code);
      break;
  }
}

void TextScreen::newLine() {
  if (textToStandardOutput()) {
    writeRedirected(control::Return);
  } else {
    lineEnd();
  }
}

void TextScreen::restoreDisplay() {
  // A terminal needs nothing more: leaving the grid brings back the shell's screen, palette and
  // cursor as they were.
  if (!modeChangedSinceStartUp()) return;
  display_.restore();
  mode_ = startUpMode;
  row_ = 1;
  column_ = 1;
  keyLine_ = false;
  entryCursorShown_ = false;
}

void TextScreen::putGlyph(std::uint8_t code) {
  drawCharacter(code);
}

void TextScreen::moveCursor(int row, int column) {
  row_ = row;
  column_ = column;
}

void TextScreen::showEntryCursor(bool insert) {
  if (!inGrid()) return;
  // Line entry begins the next row before it shows the cursor; 81 would lie off the grid.
  display_.showCursor(row_, std::min(column_, columns),
                      insert ? platform::CursorShape::LowerHalf : platform::CursorShape::Block);
  entryCursorShown_ = true;
}

void TextScreen::hideEntryCursor() {
  if (!entryCursorShown_) return;
  display_.hideCursor();
  entryCursorShown_ = false;
}

void TextScreen::setKeyLine(bool on) {
  keyLine_ = on;
  if (on) {
    drawKeyLine();
  } else if (inGrid()) {
    display_.blankRows(keyLineRow, keyLineRow);
  }
}

void TextScreen::bell() {
  // Line entry's beep sounds where the typing is seen, even when standard output is a file: it
  // is no part of the transcript.
  display_.bell();
}

void TextScreen::flush() {
  display_.flush();
  if (!outputIsConsole_) console_.flushStandardOutput();
}

bool TextScreen::inGrid() const {
  return mode_ == gridMode;
}

bool TextScreen::textToStandardOutput() const {
  return !outputIsConsole_ || !inGrid();
}

void TextScreen::drawCharacter(std::uint8_t code) {
  if (column_ > columns) lineEnd();  // the pending wrap
  if (inGrid()) display_.drawGlyph(row_, column_, code, colour_);
  ++column_;
}

void TextScreen::lineEnd() {
  column_ = 1;
  if (row_ >= bandBottom) {
    row_ = bandBottom;
    if (inGrid()) display_.scrollBand();
  } else {
    ++row_;
  }
}

void TextScreen::drawKeyLine() {
  if (!inGrid()) return;
  display_.blankRows(keyLineRow, keyLineRow);
  // No function key has a text here, so each 8-column field shows only its number.
  for (int key = 1; key <= 10; ++key) {
    const std::string number = std::to_string(key);
    for (std::size_t i = 0; i < number.size(); ++i)
      display_.drawGlyph(keyLineRow, 1 + tabWidth * (key - 1) + static_cast<int>(i),
                         static_cast<std::uint8_t>(number[i]), colour_);
  }
}

void TextScreen::writeRedirected(std::uint8_t code) {
  // A display that shows standard output in line with its echo brings its cursor to ours first.
  if (inGrid()) display_.standardOutputFollows(row_, column_);
  if (code == control::LineFeed || code == control::Return) {
    console_.writeStandardOutput("\r\n");
    outputColumn_ = 1;
    return;
  }
  const char byte = static_cast<char>(code);
  console_.writeStandardOutput(std::string_view(&byte, 1));
  if (code == control::Tab) {
    outputColumn_ = ((outputColumn_ - 1) / tabWidth + 1) * tabWidth + 1;
  } else if (code == control::Home || code == control::FormFeed) {
    outputColumn_ = 1;
  } else {
    ++outputColumn_;
  }
}

}  // namespace tindre
