// Bytes the colours beside the grid cost at a 110-column terminal: for one typed digit that
// changes a swatch, and for one line end that scrolls the band (whose region moves the panel's
// rows too, so they are sent again).
//
//   bench_colour_preview --benchmark_counters_tabular=true

#include "editor/colour_preview.h"

#include <benchmark/benchmark.h>

#include <string>

#include "console/text_screen.h"
#include "platform/vt/screen_encoder.h"

namespace {

using tindre::ColourPreview;
using tindre::platform::PanelPicture;
using tindre::platform::vt::ColourDepth;
using tindre::platform::vt::ScreenEncoder;
using tindre::platform::vt::TerminalTraits;

struct EncoderPanel : tindre::platform::SidePanel {
  explicit EncoderPanel(ScreenEncoder& encoder) : encoder(encoder) {}
  void showPanel(const PanelPicture& picture) override { encoder.setPanel(picture); }
  ScreenEncoder& encoder;
};

// The encoder at 110x30 with the sample record's panel already sent, at the depth of the
// benchmark's first argument (0: 24-bit, 1: 256 colours) on an xterm-like terminal, with left and
// right margins where the second argument is 1 (a real xterm).
struct Rig {
  explicit Rig(const benchmark::State& state)
      : encoder({state.range(0) == 0 ? ColourDepth::TrueColour : ColourDepth::Palette256}, {},
                traits(state.range(1) == 1)) {
    encoder.enterGrid({30, 110});
    encoder.setPalette(tindre::gridPalette);
    tindre::RecordRead read;
    read.bytes = {0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};
    preview.recordRead(read);
    preview.promptFor(0);
    send();
  }
  std::size_t send() {
    encoder.encodeFrame();
    const std::size_t bytes = encoder.bytes().size();
    encoder.clearBytes();
    return bytes;
  }
  static TerminalTraits traits(bool margins) {
    TerminalTraits traits;
    traits.leftRightMargins = margins;
    return traits;
  }
  ScreenEncoder encoder;
  EncoderPanel panel{encoder};
  ColourPreview preview{panel};
};

void report(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes_per_op"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// The line at the first prompt goes from one digit to the next: the swatch and both texts change.
void TypedDigit(benchmark::State& state) {
  Rig rig(state);
  std::size_t bytes = 0;
  int typed = 0;
  for (auto _ : state) {
    // The line as the text screen shows it at the value prompt's row, the entry cursor after it.
    const std::string line = std::to_string(100 + typed++ % 100);
    for (std::size_t i = 0; i < line.size(); ++i)
      rig.encoder.drawGlyph(8, 1 + static_cast<int>(i), static_cast<std::uint8_t>(line[i]), 15);
    rig.encoder.showCursor(8, 1 + static_cast<int>(line.size()),
                           tindre::platform::CursorShape::Block);
    rig.preview.lineTyped(line);
    bytes += rig.send();
  }
  report(state, bytes);
}
BENCHMARK(TypedDigit)->ArgNames({"depth", "margins"})->Args({0, 0})->Args({1, 0});

void ScrollingLineEnd(benchmark::State& state) {
  Rig rig(state);
  std::size_t bytes = 0;
  for (auto _ : state) {
    rig.encoder.scrollBand();
    bytes += rig.send();
  }
  report(state, bytes);
}
BENCHMARK(ScrollingLineEnd)
    ->ArgNames({"depth", "margins"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1});

}  // namespace

BENCHMARK_MAIN();
