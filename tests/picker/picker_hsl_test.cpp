// The hue, saturation and lightness bars against a reference written here from the colour
// science texts (the hexcone model over the 8-bit colour the 15 bits show as): each step lands on
// a colour that differs, lies the way asked, and is the nearest such one by hand where the table
// says; typed numbers and undo act as on R, G and B.
#include "picker/picker_hsl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "picker/picker_step.h"

namespace {

using namespace tindre::picker;
using tindre::ColourFormat;
using tindre::platform::Key;
namespace scan = tindre::platform::scan;

// The reference: hue from the largest channel's sector, lightness the mean of the extremes,
// saturation the chroma over what the lightness leaves room for.
struct Reference {
  double h, s, l;
};
Reference reference(std::uint16_t colour) {
  const tindre::Rgb rgb = ColourFormat::rgbOf(colour);
  const double r = rgb.red / 255.0, g = rgb.green / 255.0, b = rgb.blue / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b}), c = high - low;
  const double l = (high + low) / 2;
  if (c == 0) return {0, 0, l};
  const double s = l <= 0.5 ? c / (high + low) : c / (2 - high - low);
  double h = high == r ? (g - b) / c : high == g ? 2 + (b - r) / c : 4 + (r - g) / c;
  h *= 60;
  if (h < 0) h += 360;
  return {h, s, l};
}
// How far `to` lies from `from` in the part, signed; hue the short way round, in degrees.
double moved(std::uint16_t from, std::uint16_t to, HslPart part) {
  const Reference a = reference(from), b = reference(to);
  if (part == HslPart::Saturation) return b.s - a.s;
  if (part == HslPart::Lightness) return b.l - a.l;
  double d = std::fmod(b.h - a.h + 540, 360) - 180;
  return d;
}

constexpr std::uint16_t rgb5(int r, int g, int b) {
  return static_cast<std::uint16_t>(r | g << 5 | b << 10);
}

TEST(PickerHsl, TheConversionAgreesWithTheReferenceOnEveryColour) {
  for (int v = 0; v < 1 << 15; ++v) {
    const auto colour = static_cast<std::uint16_t>(v);
    const Hsl hsl = hslOf(ColourFormat::rgbOf(colour));
    const Reference ref = reference(colour);
    ASSERT_NEAR(hsl.hue, ref.h, 1e-9) << v;
    ASSERT_NEAR(hsl.saturation, ref.s, 1e-9) << v;
    ASSERT_NEAR(hsl.lightness, ref.l, 1e-9) << v;
    ASSERT_TRUE(rgbOf(hsl) == ColourFormat::rgbOf(colour)) << v << ": and back";
  }
}

struct StepCase {
  std::string name;
  std::uint16_t from;
  HslPart part;
  int direction;
  std::uint16_t to;  // worked out by hand: the nearest colour that way, the other parts kept
};

class PickerHslSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(PickerHslSteps, MoveToTheNearestColourThatWayThatDiffers) {
  const StepCase& c = GetParam();
  const std::uint16_t to = hslStep(c.from, c.part, c.direction);
  EXPECT_EQ(to, c.to) << std::hex << to;
  EXPECT_NE(to, c.from);
  EXPECT_GT(moved(c.from, to, c.part) * c.direction, 0) << "the way asked";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PickerHslSteps, ::testing::Values(
    // Red (255, 0, 0), L 50%: lighter keeps S 100% only with the top channel full and the two
    // others equal and least above 0: (255, 8, 8).
    StepCase{"RedLighter", rgb5(31, 0, 0), HslPart::Lightness, 1, rgb5(31, 1, 1)},
    // Darker: the red channel one step down, the others at 0: (247, 0, 0).
    StepCase{"RedDarker", rgb5(31, 0, 0), HslPart::Lightness, -1, rgb5(30, 0, 0)},
    // Less saturated at the same lightness and hue: red down, green and blue up alike.
    StepCase{"RedLessSaturated", rgb5(31, 0, 0), HslPart::Saturation, -1, rgb5(30, 1, 1)},
    // Hue up from red: green one step (255, 8, 0) is 1.9 degrees on, S and L as they were.
    StepCase{"RedHueUp", rgb5(31, 0, 0), HslPart::Hue, 1, rgb5(31, 1, 0)},
    // Hue down from red wraps: blue one step (255, 0, 8) is at 358.1 degrees.
    StepCase{"RedHueDownWraps", rgb5(31, 0, 0), HslPart::Hue, -1, rgb5(31, 0, 1)},
    // Black lighter: the least grey above it.
    StepCase{"BlackLighter", rgb5(0, 0, 0), HslPart::Lightness, 1, rgb5(1, 1, 1)},
    // White darker: the greatest grey below it.
    StepCase{"WhiteDarker", rgb5(31, 31, 31), HslPart::Lightness, -1, rgb5(30, 30, 30)},
    // A mid grey (132, 132, 132) gains saturation by the least tint: red one step up,
    // (140, 132, 132), S 3.4% and L 1.6% up; (140, 132, 123) would keep L but take S to 6.9%.
    StepCase{"GreyMoreSaturated", rgb5(16, 16, 16), HslPart::Saturation, 1, rgb5(17, 16, 16)}
), [](const auto& info) { return info.param.name; });
// clang-format on

TEST(PickerHsl, EveryStepFromASpreadOfColoursDiffersAndGoesTheWayAsked) {
  const std::vector<std::uint16_t> colours{rgb5(27, 5, 4),  rgb5(14, 12, 16), rgb5(19, 6, 31),
                                           rgb5(17, 1, 14), rgb5(3, 29, 8),   rgb5(0, 0, 31),
                                           rgb5(9, 9, 10)};
  for (const std::uint16_t from : colours) {
    for (const HslPart part : {HslPart::Hue, HslPart::Saturation, HslPart::Lightness}) {
      for (const int direction : {1, -1}) {
        const std::uint16_t to = hslStep(from, part, direction);
        if (to == from) {
          // Only where nothing lies that way: full saturation cannot grow.
          EXPECT_TRUE(part == HslPart::Saturation && direction > 0 &&
                      reference(from).s >= 1 - 1e-9)
              << std::hex << from;
          continue;
        }
        EXPECT_GT(moved(from, to, part) * direction, 0) << std::hex << from;
        // The step is small: a few degrees or percent, not a jump across the bar (a near grey
        // has few hues to give).
        const double limit = part != HslPart::Hue ? 0.1 : reference(from).s > 0.2 ? 30 : 90;
        EXPECT_LT(std::fabs(moved(from, to, part)), limit) << std::hex << from << " to " << to;
      }
    }
  }
}

// Through the step: `h` switches the focused colour's bars, the keys walk them, the typed colour
// and undo act as on R, G and B.
PickerState pressAll(PickerState state, const std::vector<PickerInput>& inputs) {
  for (const PickerInput& input : inputs) state = step(std::move(state), input, {}).state;
  return state;
}
KeyPress ch(char c) {
  return {Key{static_cast<std::uint8_t>(c), 0}};
}
KeyPress ext(std::uint8_t code, bool shift = false) {
  return {tindre::platform::keys::extended(code), shift};
}

constexpr RecordBytes sample{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};

TEST(PickerHslBars, HSwitchesTheFocusedColoursBarsAndTheKeysWalkThem) {
  PickerState state = pressAll(freshState(1, sample), {ch('h')});
  EXPECT_TRUE(isHslBar(state, 0));
  EXPECT_FALSE(isHslBar(state, 3)) << "only the focused colour";
  EXPECT_EQ(barMaximum(state, 0), 359);
  EXPECT_EQ(barMaximum(state, 1), 100);
  const std::uint16_t before = colourValue(state.edited, 0);
  // Down to L, then a step lighter: the nearest lighter colour.
  state = pressAll(std::move(state), {ext(scan::Down), ext(scan::Down), ext(scan::Right)});
  const std::uint16_t lighter = colourValue(state.edited, 0);
  EXPECT_EQ(lighter, hslStep(before, HslPart::Lightness, 1));
  EXPECT_EQ(shownBarNumber(state, 2), static_cast<int>(std::lround(reference(lighter).l * 100)));
  EXPECT_EQ(shownBarCell(state, 2), static_cast<int>(std::lround(reference(lighter).l * 31)));
  // Shift+Left: four steps darker, one undo back to where the step began.
  state = pressAll(std::move(state), {ext(scan::Left, true)});
  std::uint16_t expected = lighter;
  for (int i = 0; i < 4; ++i) expected = hslStep(expected, HslPart::Lightness, -1);
  EXPECT_EQ(colourValue(state.edited, 0), expected);
  state = pressAll(std::move(state), {ch('u')});
  EXPECT_EQ(colourValue(state.edited, 0), lighter);
  state = pressAll(std::move(state), {ch('u')});
  EXPECT_EQ(state.edited, sample);
  // The typed colour as in R/G/B, and h again shows R, G and B of it.
  state = pressAll(std::move(state), {ch('#'), ch('f'), ch('f'), ch('0'), ch('0'), ch('0'),
                                      ch('0'), ch('h')});
  EXPECT_EQ(colourValue(state.edited, 0), 0x001F);
  EXPECT_FALSE(isHslBar(state, 2));
  EXPECT_EQ(shownBarNumber(state, 0), 31);
}

TEST(PickerHslBars, TypedNumbersHomeEndAndAClickSetThePartNearest) {
  PickerState state = freshState(1, withColourValue(sample, 0, rgb5(31, 0, 0)));
  state = pressAll(std::move(state), {ch('h'), ch('1'), ch('2'), ch('0'), ch('\r')});
  // Hue 120 at S 100% L 50%: green.
  EXPECT_EQ(colourValue(state.edited, 0), rgb5(0, 31, 0));
  EXPECT_EQ(shownBarNumber(state, 0), 120);
  state = pressAll(std::move(state), {ext(scan::Down), ch('1'), ch('0'), ch('1')});
  EXPECT_EQ(state.notice, "a bar takes 0 to 100");
  state = pressAll(std::move(state), {ext(scan::Home)});
  EXPECT_EQ(reference(colourValue(state.edited, 0)).s, 0) << "saturation 0: a grey";
  state = pressAll(std::move(state), {ext(scan::Down), ext(scan::End)});
  EXPECT_EQ(colourValue(state.edited, 0), rgb5(31, 31, 31)) << "lightness 100: white";
  state = pressAll(std::move(state), {BarClick{2, 0}});
  EXPECT_EQ(colourValue(state.edited, 0), rgb5(0, 0, 0)) << "the first cell: black";
  // A new creature keeps the view.
  EXPECT_TRUE(isHslBar(stateForCreature(state, 2, sample), 0));
}

}  // namespace
