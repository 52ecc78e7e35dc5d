// Bytes the terminal display sends: for one echoed character, for one line end that scrolls the
// band at row 29, and for a full redraw of a full grid, each against the naive cost of drawing
// every cell of the grid (a cursor move, both colours and the glyph, cell by cell).
//
//   bench_terminal_output --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "console/text_screen.h"
#include "platform/posix/terminal_display.h"
#include "support/pty_pair.h"
#include "text/code_page_437.h"

namespace {

using tindre::platform::CursorShape;
using tindre::platform::gridColumns;
using tindre::platform::gridRows;
using tindre::platform::Palette;
using tindre::platform::Rgb;
using tindre::platform::posix::TerminalDisplay;
using tindre::text::glyphOf;
using tindre::testing::PtyPair;

constexpr const Palette& modeTwelve = tindre::gridPalette;  // the 16 colours of the picture

// A busy full grid: a glyph in every cell, the colour changing every eight columns.
std::uint8_t codeAt(int row, int column) {
  return static_cast<std::uint8_t>(33 + (row * 7 + column) % 94);
}
std::uint8_t colourAt(int row, int column) {
  return static_cast<std::uint8_t>(1 + ((column - 1) / 8 + row) % 15);
}

std::size_t utf8Length(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

std::string colourText(Rgb c) {
  return std::to_string(c.red) + ";" + std::to_string(c.green) + ";" + std::to_string(c.blue);
}

// Every cell drawn on its own: ESC [ r ; c H, ESC [ 38;2;... ; 48;2;... m, the glyph.
std::size_t naiveFullGridBytes() {
  std::size_t bytes = 0;
  for (int row = 1; row <= gridRows; ++row)
    for (int column = 1; column <= gridColumns; ++column) {
      const std::string move = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
      const std::string pen = "\x1b[38;2;" + colourText(modeTwelve[colourAt(row, column)]) +
                              ";48;2;" + colourText(modeTwelve[0]) + "m";
      bytes += move.size() + pen.size() + utf8Length(glyphOf(codeAt(row, column)));
    }
  return bytes;
}

class Terminal {
 public:
  Terminal() {
    display_.enterGrid();
    display_.setPalette(modeTwelve);
    send();
  }

  TerminalDisplay& display() { return display_; }

  void fillGrid() {
    for (int row = 1; row <= gridRows; ++row)
      for (int column = 1; column <= gridColumns; ++column)
        display_.drawGlyph(row, column, codeAt(row, column), colourAt(row, column));
  }

  // Flushes; the bytes this flush sent.
  std::size_t send() {
    const std::size_t before = display_.bytesSent();
    display_.flush();
    pty_.waitForTotal(display_.bytesSent());
    pty_.take();
    return display_.bytesSent() - before;
  }

 private:
  PtyPair pty_{gridRows, gridColumns};
  TerminalDisplay display_{pty_.slaveFd()};
};

void report(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes_per_op"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["naive_bytes_per_op"] = static_cast<double>(naiveFullGridBytes());
}

// Line entry's echo: the entry cursor off, the glyph drawn, the cursor on the next cell.
void EchoedCharacter(benchmark::State& state) {
  Terminal terminal;
  TerminalDisplay& display = terminal.display();
  const std::string prompt = "Value 3? ";
  for (std::size_t i = 0; i < prompt.size(); ++i)
    display.drawGlyph(5, 1 + static_cast<int>(i), static_cast<std::uint8_t>(prompt[i]), 15);
  int column = static_cast<int>(prompt.size()) + 1;
  display.showCursor(5, column, CursorShape::Block);
  terminal.send();
  std::size_t bytes = 0;
  int typed = 0;
  for (auto _ : state) {
    display.hideCursor();
    display.drawGlyph(5, column, static_cast<std::uint8_t>('0' + typed++ % 10), 15);
    column = column < gridColumns - 1 ? column + 1 : static_cast<int>(prompt.size()) + 1;
    display.showCursor(5, column, CursorShape::Block);
    bytes += terminal.send();
  }
  report(state, bytes);
}
BENCHMARK(EchoedCharacter);

// The line end on row 29 of a full grid: the band scrolls, the cursor goes to column 1.
void ScrollingLineEnd(benchmark::State& state) {
  Terminal terminal;
  TerminalDisplay& display = terminal.display();
  terminal.fillGrid();
  display.showCursor(29, 40, CursorShape::Block);
  terminal.send();
  std::size_t bytes = 0;
  for (auto _ : state) {
    display.hideCursor();
    display.scrollBand();
    display.showCursor(29, 1, CursorShape::Block);
    bytes += terminal.send();
    state.PauseTiming();
    display.showCursor(29, 40, CursorShape::Block);  // where the next line's text would end
    terminal.send();
    state.ResumeTiming();
  }
  report(state, bytes);
}
BENCHMARK(ScrollingLineEnd);

// The whole full grid drawn again, as after a resize.
void FullRedraw(benchmark::State& state) {
  Terminal terminal;
  TerminalDisplay& display = terminal.display();
  terminal.fillGrid();
  terminal.send();
  std::size_t bytes = 0;
  for (auto _ : state) {
    display.handleResize();
    bytes += terminal.send();
  }
  report(state, bytes);
}
BENCHMARK(FullRedraw);

}  // namespace

BENCHMARK_MAIN();
