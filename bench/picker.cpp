// What the picker costs: the bytes one key sends (the cells that changed, not a redraw) at 80x24
// and 140x40, at 24-bit and 256 colours; and the CPU time the tool takes while it waits for a key
// on a pseudo-terminal.
//
//   bench_picker --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "picker/picker_step.h"
#include "picker/picker_layout.h"
#include "picker/picker_view.h"
#include "platform/vt/screen_encoder.h"
#include "support/pty_runner.h"
#include "support/scratch_folder.h"

namespace {

using namespace tindre::picker;
using tindre::platform::Key;
using tindre::platform::vt::ColourDepth;
using tindre::platform::vt::ScreenEncoder;
namespace scan = tindre::platform::scan;

constexpr RecordBytes sample{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};

// The encoder at the terminal's size with the picker's first picture already sent; each key's
// picture is drawn into it cell by cell where it differs from the last, as the session does.
struct Rig {
  Rig(int rows, int columns, ColourDepth depth)
      : encoder({depth}, {rows, columns}),
        layout(layoutFor(rows, columns)),
        context{
            "sample.rom", 0xAD45,
            depth == ColourDepth::TrueColour ? ColourShowing::Exact : ColourShowing::Approximate},
        state(freshState(1, sample)),
        shown(rows, columns) {
    encoder.reportPointer();
    encoder.enterGrid({rows, columns});
    show(true);
  }
  std::size_t press(Key key) {
    state = step(std::move(state), KeyPress{key}, Clock::time_point{}).state;
    return show(false);
  }
  std::size_t show(bool all) {
    const PickerPicture picture = drawPicker(state, layout, context);
    for (int row = 1; row <= picture.rows(); ++row)
      for (int column = 1; column <= picture.columns(); ++column) {
        const PickerCell& cell = picture.at(row, column);
        if (all || !(cell == shown.at(row, column)))
          encoder.drawCell(row, column, cell.code, cell.foreground, cell.background);
      }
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
  PickerPicture shown;
};

void report(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// Two keys that undo each other, taken in turn so the state stays in range.
void keys(benchmark::State& state, Key there, Key back) {
  Rig rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
          static_cast<ColourDepth>(state.range(2)));
  std::size_t bytes = 0;
  bool forth = true;
  for (auto _ : state) {
    bytes += rig.press(forth ? there : back);
    forth = !forth;
  }
  report(state, bytes);
}

// One step of the focused bar: its cells, its number, the swatch, the hex texts, the byte rows.
void BarByOne(benchmark::State& state) {
  keys(state, tindre::platform::keys::extended(scan::Right),
       tindre::platform::keys::extended(scan::Left));
}
// The focus to the next bar: two marks and two numbers' colours.
void FocusMove(benchmark::State& state) {
  keys(state, tindre::platform::keys::extended(scan::Down),
       tindre::platform::keys::extended(scan::Up));
}
// Normal and shiny swapped: all four colours at once.
void Swap(benchmark::State& state) {
  keys(state, Key{'x', 0}, Key{'x', 0});
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({24, 80, static_cast<int>(ColourDepth::TrueColour)});
  b->Args({40, 140, static_cast<int>(ColourDepth::TrueColour)});
  b->Args({24, 80, static_cast<int>(ColourDepth::Palette256)});
  b->Args({40, 140, static_cast<int>(ColourDepth::Palette256)});
  b->ArgNames({"rows", "columns", "depth"});
}
BENCHMARK(BarByOne)->Apply(sizes);
BENCHMARK(FocusMove)->Apply(sizes);
BENCHMARK(Swap)->Apply(sizes);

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

BENCHMARK_MAIN();
