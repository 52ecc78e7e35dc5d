// What the creature's picture adds to a picker step: the bytes of one bar step (Right, then Left
// back) with a 56x56 sprite's two looks shown, per way of drawing, at 80x24 and 200x60, 24-bit,
// cells of 10x20 pixels, on an xterm's description as bench_picker; kind 0 is kitty graphics, 1
// sixel, 2 iTerm2's inline images, 3 half-block cells, 4 the same step without a picture (the
// picker's own layout), in the same run, and 5 half-block cells in palette entries.
//
//   bench_picker_picture --benchmark_counters_tabular=true
//
// bytes_per_key is the mean of the two directions; right and left are each alone.

#include <benchmark/benchmark.h>

#include <cmath>

#include "picker/picker_layout.h"
#include "picker/picker_step.h"
#include "picker/picker_view.h"
#include "picture/sprite.h"
#include "platform/vt/encoded_display.h"

namespace {

using namespace tindre::picker;
using tindre::platform::Key;
using tindre::platform::vt::PictureKind;
namespace scan = tindre::platform::scan;
namespace vt = tindre::platform::vt;

constexpr RecordBytes sample{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};

// A made-up creature: a round body in four shades, lighter towards its top left, on clear pixels.
tindre::picture::Sprite roundCreature() {
  tindre::picture::Sprite sprite;
  sprite.width = sprite.height = 56;
  sprite.pictureColours = {{{248, 248, 248}, {160, 160, 160}, {80, 80, 80}, {0, 0, 0}}};
  for (int y = 0; y < 56; ++y)
    for (int x = 0; x < 56; ++x) {
      const double distance = std::hypot(x - 28.0, y - 30.0);
      const double light = std::hypot(x - 20.0, y - 20.0);
      std::uint8_t shade = tindre::picture::Sprite::clear;
      if (distance < 26) shade = distance > 24 ? 3 : light < 10 ? 0 : light < 22 ? 1 : 2;
      sprite.shades.push_back(shade);
    }
  return sprite;
}

// An xterm's description, as bench_picker takes it: it has ECH and REP.
vt::TerminalTraits xtermTraits() {
  vt::TerminalTraits traits;
  traits.eraseCharacters = true;
  traits.repeatCharacter = true;
  return traits;
}

// The encoded display with no terminal behind it: each flush's bytes are counted.
class CountingDisplay final : public vt::EncodedDisplay {
 public:
  CountingDisplay(PictureKind kind, bool entries) : EncodedDisplay({}, xtermTraits()) {
    usePictures(kind);
    // The entries' colours before matter only to the way back.
    if (entries) usePaletteEntries(vt::PictureEntries{});
    learnCellPixels({10, 20});
  }
  bool enterGrid() override { return false; }
  bool enterPicture() override { return false; }
  void enter(int rows, int columns) {
    followsTerminal_ = true;
    encoder_.reportPointer();
    fitGridTo({rows, columns});
    encoder_.enterGrid({rows, columns});
  }
  void restore() override { encoder_.leaveGrid(); }
  void flush() override {
    encoder_.encodeFrame();
    sent = encoder_.bytes().size();
    encoder_.clearBytes();
  }
  std::size_t sent = 0;
};

struct Rig {
  Rig(int rows, int columns, int kind)
      : display(kind >= 4 ? PictureKind::Cells : static_cast<PictureKind>(kind), kind == 5),
        withPicture(kind != 4),
        layout(layoutFor(rows, columns, withPicture)),
        context{"sample.rom", 0xAD45, ColourShowing::Exact},
        state(freshState(1, sample)),
        shown(rows, columns),
        sprite(roundCreature()) {
    display.enter(rows, columns);
    show(true);
  }
  std::size_t press(Key key) {
    state = step(std::move(state), KeyPress{key}, Clock::time_point{}).state;
    return show(false);
  }
  // As the session draws: the cells that changed, then the picture over them.
  std::size_t show(bool all) {
    const PickerPicture picture = drawPicker(state, layout, context);
    for (int row = 1; row <= picture.rows(); ++row)
      for (int column = 1; column <= picture.columns(); ++column) {
        const PickerCell& cell = picture.at(row, column);
        if (all || !(cell == shown.at(row, column)))
          display.drawCell(row, column, cell.code, cell.foreground, cell.background);
      }
    shown = picture;
    if (withPicture) {
      const Box& box = *layout.picture;
      const tindre::platform::PictureBox pictureBox{box.row, box.column, box.height, box.width, {}};
      display.showPicture(pictureBox, tindre::picture::SpriteLooks::fitted(
                                          sprite, state.edited, display.roomIn(pictureBox)));
    }
    display.flush();
    return display.sent;
  }
  CountingDisplay display;
  bool withPicture;
  PickerLayout layout;
  ViewContext context;
  PickerState state;
  PickerPicture shown;
  tindre::picture::Sprite sprite;
};

void BarStepWithPicture(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
          static_cast<int>(state.range(2)));
  // Each direction on its own too: Right goes away from the colour a look was last sent whole in,
  // Left back to it, which kitty's image of the changed pixels makes unlike.
  std::size_t rights = 0, lefts = 0, presses = 0;
  bool forth = true;
  for (auto _ : state) {
    (forth ? rights : lefts) += rig.press(forth ? tindre::platform::keys::extended(scan::Right)
                                                : tindre::platform::keys::extended(scan::Left));
    forth = !forth;
    ++presses;
  }
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(rights + lefts), benchmark::Counter::kAvgIterations);
  state.counters["right"] = static_cast<double>(rights) / static_cast<double>((presses + 1) / 2);
  state.counters["left"] =
      presses > 1 ? static_cast<double>(lefts) / static_cast<double>(presses / 2) : 0.0;
}

void sizesAndKinds(benchmark::internal::Benchmark* b) {
  for (const auto& [rows, columns] : {std::pair{24, 80}, std::pair{60, 200}})
    for (int kind = 0; kind <= 5; ++kind) b->Args({rows, columns, kind});
  b->ArgNames({"rows", "columns", "kind"});
}
BENCHMARK(BarStepWithPicture)->Apply(sizesAndKinds);

}  // namespace

BENCHMARK_MAIN();
