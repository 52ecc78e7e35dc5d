// The echo of line entry on a real terminal: the keys come from a pseudo-terminal and the display
// writes into it, as the tool runs. Reported per key: bytes sent to the terminal and glyphs drawn
// into the grid; per burst: writes to the terminal.
#include "console/line_entry.h"

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "platform/posix/terminal_display.h"
#include "platform/posix/terminal_key_source.h"
#include "support/fake_console.h"
#include "support/pty_pair.h"

namespace tindre {
namespace {

using platform::posix::TerminalDisplay;

// Passes everything to the terminal display and counts the glyphs drawn and the flushes that
// wrote something.
class CountingDisplay : public platform::Display {
 public:
  explicit CountingDisplay(TerminalDisplay& terminal) : terminal_(terminal) {}

  bool enterGrid() override { return terminal_.enterGrid(); }
  void setPalette(const platform::Palette& colours) override { terminal_.setPalette(colours); }
  void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) override {
    ++glyphs;
    terminal_.drawGlyph(row, column, code, colour);
  }
  void showCursor(int row, int column, platform::CursorShape shape) override {
    terminal_.showCursor(row, column, shape);
  }
  void hideCursor() override { terminal_.hideCursor(); }
  void scrollBand() override { terminal_.scrollBand(); }
  void blankRows(int first, int last) override { terminal_.blankRows(first, last); }
  void bell() override { terminal_.bell(); }
  void restore() override { terminal_.restore(); }
  void flush() override {
    const std::size_t before = terminal_.bytesSent();
    terminal_.flush();
    if (terminal_.bytesSent() != before) ++writes;
  }

  std::size_t bytesSent() const { return terminal_.bytesSent(); }

  std::size_t glyphs = 0;
  std::size_t writes = 0;

 private:
  TerminalDisplay& terminal_;
};

struct Totals {
  std::size_t bytes = 0, glyphs = 0, writes = 0;
};

// One entry after another on a cleared screen; every iteration types `typed` and then Enter in
// one burst, the way a paste or a fast typist delivers it.
void measureEntries(benchmark::State& state, const std::string& typed, std::size_t keys) {
  testing::PtyPair pty;
  TerminalDisplay terminal(pty.slaveFd());
  CountingDisplay display(terminal);
  testing::FakeConsole console;
  platform::posix::TerminalKeySource keySource(pty.slaveFd());
  TextScreen screen(display, console);
  Keyboard keyboard(&keySource, console, screen);
  LineEntry entry(screen, keyboard);
  screen.setMode(12);

  const std::string burst = typed + "\r";
  Totals totals;
  for (auto _ : state) {
    state.PauseTiming();
    screen.clear();
    screen.flush();
    const Totals before{display.bytesSent(), display.glyphs, display.writes};
    if (::write(pty.masterFd(), burst.data(), burst.size()) != static_cast<ssize_t>(burst.size()))
      state.SkipWithError("the keys could not be typed");
    pollfd ready{pty.slaveFd(), POLLIN, 0};
    ::poll(&ready, 1, 1000);  // the whole burst is waiting before the entry starts
    state.ResumeTiming();

    benchmark::DoNotOptimize(entry.readText(""));
    screen.flush();  // what the next wait for a key sends

    state.PauseTiming();
    totals.bytes += display.bytesSent() - before.bytes;
    totals.glyphs += display.glyphs - before.glyphs;
    totals.writes += display.writes - before.writes;
    pty.take();
    state.ResumeTiming();
  }
  const auto perKey = static_cast<double>(state.iterations() * keys);
  state.counters["bytes/key"] = static_cast<double>(totals.bytes) / perKey;
  state.counters["glyphs/key"] = static_cast<double>(totals.glyphs) / perKey;
  state.counters["writes/burst"] =
      static_cast<double>(totals.writes) / static_cast<double>(state.iterations());
}

// A paste that fills the line to its limit.
void BM_Paste255(benchmark::State& state) {
  std::string typed;
  for (int i = 0; i < 255; ++i) typed.push_back(static_cast<char>('a' + i % 26));
  measureEntries(state, typed, typed.size() + 1);
}
BENCHMARK(BM_Paste255)->Unit(benchmark::kMicrosecond);

// 1000 keys of fast editing, forty times over: ten characters, five times Left, four Backspaces
// inside the line, End, and five Backspaces at its end; each round leaves one character more.
void BM_Burst1000(benchmark::State& state) {
  std::string cycle = "abcdefghij";
  for (int i = 0; i < 5; ++i) cycle += "\x1b[D";
  cycle += std::string(4, '\x7f') + "\x1b[F" + std::string(5, '\x7f');
  std::string typed;
  for (int i = 0; i < 40; ++i) typed += cycle;
  measureEntries(state, typed, 40 * 25 + 1);
}
BENCHMARK(BM_Burst1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tindre

BENCHMARK_MAIN();
