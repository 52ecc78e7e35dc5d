// What the picker costs: the bytes one key sends (the cells that changed, not a redraw) at 80x24
// and 200x60, at 24-bit and 256 colours, each against its floor; a resize against the floor of a
// whole picture; and the CPU time the tool takes while it waits for a key on a pseudo-terminal.
//
//   bench_picker --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "picker/picker_hsl.h"
#include "picker/picker_layout.h"
#include "picker/picker_state.h"
#include "picker/picker_step.h"
#include "picker/picker_view.h"
#include "text/code_page_437.h"
#include "text/utf8_text.h"
#include "platform/vt/colour_mapping.h"
#include "platform/vt/screen_encoder.h"
#include "support/pty_runner.h"
#include "support/scratch_folder.h"

namespace {

using namespace tindre::picker;
using tindre::platform::Key;
using tindre::platform::Rgb;
using tindre::platform::vt::ColourDepth;
using tindre::platform::vt::ScreenEncoder;
namespace scan = tindre::platform::scan;
namespace vt = tindre::platform::vt;

constexpr RecordBytes sample{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};
constexpr RecordBytes nextSample{0x1F, 0x7C, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x7F};

// An xterm's description: it has ECH and REP.
vt::TerminalTraits xtermTraits() {
  vt::TerminalTraits traits;
  traits.eraseCharacters = true;
  traits.repeatCharacter = true;
  return traits;
}

// The floor of a frame: what no encoding of the changed cells can do without, worked out apart
// from the encoder. Cells are compared as the terminal gets them at the depth. Each run of like
// cells that holds a change costs a cursor move (the least a move there can take, below), the colours that differ from the last run's, and its cells: one glyph repeated
// (4 bytes or more) or written out, whichever is less; a run of blanks may be one erase.
struct Floor {
  ColourDepth depth;
  struct Sent {
    std::uint8_t code;
    Rgb foreground;
    Rgb background;
    bool operator==(const Sent&) const = default;
  };
  Rgb asSent(Rgb colour) const {
    const auto key = colour.red << 16 | colour.green << 8 | colour.blue;
    const auto [at, fresh] = known.try_emplace(key);
    if (fresh) at->second = vt::colourAsSent(depth, colour);
    return at->second;
  }
  Sent sent(const PickerCell& cell) const {
    const bool blank = cell.code == ' ' || cell.code == 0 || cell.code == 255;
    return {blank ? std::uint8_t{' '} : cell.code, blank ? Rgb{} : asSent(cell.foreground),
            asSent(cell.background)};
  }
  mutable std::map<int, Rgb> known;
  static std::size_t counted(int n) { return 3 + (n == 1 ? 0 : std::to_string(n).size()); }
  std::size_t sgr(vt::ColourLayer layer, Rgb colour) const {
    std::string text;
    vt::appendColourSgr(text, depth, layer, colour);
    return text.size();
  }
  // `before` nothing: the whole picture on an erased screen.
  std::size_t of(const std::optional<PickerPicture>& before, const PickerPicture& after) const {
    std::size_t bytes = 0;
    std::optional<Sent> pen;
    std::optional<std::pair<int, int>> at;  // where the last run left the cursor
    for (int row = 1; row <= after.rows(); ++row) {
      for (int column = 1; column <= after.columns();) {
        const Sent want = sent(after.at(row, column));
        const bool blankBlack = want.code == ' ' && want.background == Rgb{};
        const bool changed = before ? !(sent(before->at(row, column)) == want) : !blankBlack;
        if (!changed) {
          ++column;
          continue;
        }
        int end = column;
        while (end < after.columns() && sent(after.at(row, end + 1)) == want) ++end;
        const int count = end - column + 1;
        // A move: along the row at best the gap's cells written again (one byte each) or one
        // CSI n C; to another row one CSI sequence where the column stays, and a CR or BS beside
        // it at the least where it does not; the frame's first at least 3.
        if (!at)
          bytes += 3;
        else if (at->first == row)
          bytes += column == at->second ? 0 : std::min(3, column - at->second);
        else
          bytes += column == at->second ? 3 : 4;
        // One SGR sets what differs of both layers.
        // The frame's first colours may be those the terminal already has: counted as free.
        const bool background = pen && !(pen->background == want.background);
        const bool foreground = pen && want.code != ' ' && !(pen->foreground == want.foreground);
        if (background) bytes += sgr(vt::ColourLayer::Background, want.background);
        if (foreground) bytes += sgr(vt::ColourLayer::Foreground, want.foreground);
        if (background || foreground) bytes += background && foreground ? 4 : 3;
        if (want.code != ' ' || !pen) pen = want;
        else pen->background = want.background;
        std::string glyph;
        tindre::text::appendUtf8(glyph, tindre::text::glyphOf(want.code));
        std::size_t cells = std::min(glyph.size() * static_cast<std::size_t>(count),
                                     count > 1 ? glyph.size() + counted(count - 1) : SIZE_MAX);
        if (want.code == ' ') cells = std::min(cells, counted(count));
        bytes += cells;
        at = {row, end + 1};
        column = end + 1;
      }
    }
    return bytes;
  }
};

// The encoder at the terminal's size with the picker's first picture already sent; each key's
// picture is drawn into it whole, as the session does, and the encoder sends what differs.
struct Rig {
  Rig(int rows, int columns, ColourDepth depth)
      : encoder({depth}, {rows, columns}, xtermTraits()),
        layout(layoutFor(rows, columns)),
        context{
            "sample.rom", 0xAD45,
            depth == ColourDepth::TrueColour ? ColourShowing::Exact : ColourShowing::Approximate},
        state(freshState(1, sample)),
        floor{depth} {
    encoder.reportPointer();
    encoder.drawAsPicture();
    encoder.enterGrid({rows, columns});
    show();
  }
  void press(Key key) { state = step(std::move(state), KeyPress{key}, Clock::time_point{}).state; }
  std::size_t show() {
    const PickerPicture picture = drawPicker(state, layout, context);
    for (int row = 1; row <= picture.rows(); ++row)
      for (int column = 1; column <= picture.columns(); ++column) {
        const PickerCell& cell = picture.at(row, column);
        encoder.drawCell(row, column, cell.code, cell.foreground, cell.background);
      }
    floorBytes += floor.of(shown, picture);
    shown = picture;
    encoder.encodeFrame();
    const std::size_t bytes = encoder.bytes().size();
    encoder.clearBytes();
    return bytes;
  }
  ScreenEncoder encoder;
  PickerLayout layout;
  ViewContext context;
  PickerState state;
  std::optional<PickerPicture> shown;
  Floor floor;
  std::size_t floorBytes = 0;
};

void report(benchmark::State& state, std::size_t bytes, std::size_t floor) {
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["floor"] =
      benchmark::Counter(static_cast<double>(floor), benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = floor ? static_cast<double>(bytes) / static_cast<double>(floor) : 0;
}

Rig rigFor(const benchmark::State& state) {
  return Rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
             static_cast<ColourDepth>(state.range(2)));
}

// Two changes that undo each other, taken in turn so the state stays in range.
void keys(benchmark::State& state, const std::function<void(Rig&, bool)>& change) {
  Rig rig = rigFor(state);
  rig.floorBytes = 0;
  std::size_t bytes = 0;
  bool forth = true;
  for (auto _ : state) {
    change(rig, forth);
    bytes += rig.show();
    forth = !forth;
  }
  report(state, bytes, rig.floorBytes);
}

void pressing(benchmark::State& state, Key there, Key back) {
  keys(state, [&](Rig& rig, bool forth) { rig.press(forth ? there : back); });
}

// One step of the focused bar: its cells, its number, the swatch, the hex texts, the byte rows.
void BarByOne(benchmark::State& state) {
  pressing(state, tindre::platform::keys::extended(scan::Right),
           tindre::platform::keys::extended(scan::Left));
}
// The focus to the next bar: two marks and two numbers' colours.
void FocusMove(benchmark::State& state) {
  pressing(state, tindre::platform::keys::extended(scan::Down),
           tindre::platform::keys::extended(scan::Up));
}
// Normal and shiny swapped: all four colours at once.
void Swap(benchmark::State& state) {
  pressing(state, Key{'x', 0}, Key{'x', 0});
}
// `n` and `p`: the next creature's record in place of this one's, and back.
void NextCreature(benchmark::State& state) {
  keys(state, [](Rig& rig, bool forth) {
    rig.state = stateForCreature(rig.state, forth ? 2 : 1, forth ? nextSample : sample);
  });
}
// The terminal resized (here to the same size): everything drawn again on an erased screen,
// against the floor of the whole picture.
void Resize(benchmark::State& state) {
  Rig rig = rigFor(state);
  std::size_t bytes = 0;
  std::size_t floor = 0;
  for (auto _ : state) {
    rig.encoder.resize({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    rig.shown.reset();
    rig.floorBytes = 0;
    bytes += rig.show();
    floor += rig.floorBytes;
  }
  report(state, bytes, floor);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({24, 80, static_cast<int>(ColourDepth::TrueColour)});
  b->Args({60, 200, static_cast<int>(ColourDepth::TrueColour)});
  b->Args({24, 80, static_cast<int>(ColourDepth::Palette256)});
  b->Args({60, 200, static_cast<int>(ColourDepth::Palette256)});
  b->ArgNames({"rows", "columns", "depth"});
}
BENCHMARK(BarByOne)->Apply(sizes);
BENCHMARK(FocusMove)->Apply(sizes);
BENCHMARK(Swap)->Apply(sizes);
BENCHMARK(NextCreature)->Apply(sizes);
BENCHMARK(Resize)->Apply(sizes);

// The CPU time the process has had, from the scheduler's own count (nanoseconds).
long long cpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long running = -1;
  in >> running;
  return running;
}

// The real tool waiting for a key with the picker shown, for two seconds of wall time, and again
// with digits typed that wait for their pause: what it costs to sit there.
void Idle(benchmark::State& state, const std::string& typed) {
  tindre::testing::ScratchFolder scratch;
  const std::string image = (scratch.path() / "image.rom").string();
  std::string bytes(64 * 1024, '\0');
  for (std::size_t k = 0; k < sample.size(); ++k) bytes[0xAD45 + k] = static_cast<char>(sample[k]);
  std::ofstream(image, std::ios::binary) << bytes;
  for (auto _ : state) {
    tindre::testing::PtyOptions options;
    options.rows = 24;
    options.columns = 80;
    tindre::testing::PtyProcess tool({TINDRE_BINARY, "--pick", image, "1"}, options);
    if (!tool.waitForText("tindre --pick")) state.SkipWithError("the picker did not start");
    const long long before = cpuNanoseconds(tool.pid());
    tool.send(typed);  // drawn, and taken again a second later: the wait's one deadline
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long after = cpuNanoseconds(tool.pid());
    state.counters["cpu_us_per_2s"] = static_cast<double>(after - before) / 1000.0;
    tool.send(typed.empty() ? "q" : "qd");  // the digit was taken: a change to discard
    tool.waitExit();
  }
}
void IdleAtTheKeyWait(benchmark::State& state) {
  Idle(state, "");
}
void IdleWithADigitWaitingForItsPause(benchmark::State& state) {
  Idle(state, "1");
}
BENCHMARK(IdleAtTheKeyWait)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(IdleWithADigitWaitingForItsPause)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The time a step along a hue, saturation or lightness bar takes: one pass over the 32768
// colours, back and forth along the bar so that each step moves.
void HslStep(benchmark::State& state) {
  const auto part = static_cast<HslPart>(state.range(0));
  std::uint16_t colour = 0x10BB;
  int direction = 1;
  (void)hslStep(colour, part, direction);  // the table made once, outside the timing
  for (auto _ : state) {
    const std::uint16_t next = hslStep(colour, part, direction);
    if (next == colour) direction = -direction;
    colour = next;
    benchmark::DoNotOptimize(colour);
  }
}
BENCHMARK(HslStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
