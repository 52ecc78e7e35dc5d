// Bytes the colours beside the grid cost at a 110-column terminal: for one typed digit that
// changes a swatch, and for one line end that scrolls the band (whose region moves the panel's
// rows too, so they are sent again).
//
//   bench_colour_preview --benchmark_counters_tabular=true

#include "cli/colour_preview.h"

#include <benchmark/benchmark.h>

#include <string>

#include "console/text_screen.h"
#include "platform/vt/screen_encoder.h"

namespace {

using tindre::cli::ColourPreview;
using tindre::platform::PanelPicture;
using tindre::platform::vt::ScreenEncoder;

struct EncoderPanel : tindre::platform::SidePanel {
  explicit EncoderPanel(ScreenEncoder& encoder) : encoder(encoder) {}
  void showPanel(const PanelPicture& picture) override { encoder.setPanel(picture); }
  ScreenEncoder& encoder;
};

// The encoder at 110x30 with the sample record's panel already sent.
struct Rig {
  Rig() {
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
  Rig rig;
  std::size_t bytes = 0;
  int typed = 0;
  for (auto _ : state) {
    rig.preview.lineTyped(std::to_string(100 + typed++ % 100));
    bytes += rig.send();
  }
  report(state, bytes);
}
BENCHMARK(TypedDigit);

void ScrollingLineEnd(benchmark::State& state) {
  Rig rig;
  std::size_t bytes = 0;
  for (auto _ : state) {
    rig.encoder.scrollBand();
    bytes += rig.send();
  }
  report(state, bytes);
}
BENCHMARK(ScrollingLineEnd);

}  // namespace

BENCHMARK_MAIN();
