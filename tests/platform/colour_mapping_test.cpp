// The 256 and 16 colour mappings, recomputed independently and pinned.
#include "platform/vt/colour_mapping.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "console/text_screen.h"

namespace tindre::platform::vt {
namespace {

// The channels are bytes, which a stream would print as characters, hence the conversion to int.
std::string describe(Rgb colour) {
  std::ostringstream text;
  text << '(' << int{colour.red} << ',' << int{colour.green} << ',' << int{colour.blue} << ')';
  return text.str();
}

// OKLab again, in double with the library's roots, written from its definition rather than from
// the header's constexpr form: where both agree, neither has a slip.
std::array<double, 3> referenceLab(Rgb colour) {
  const auto linear = [](int level) {
    // The sRGB curve: a level is scaled to 0..1, then follows a straight line near black and a
    // power of 2.4 above it.
    const double x = level / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  const double r = linear(colour.red), g = linear(colour.green), b = linear(colour.blue);
  // Light is mixed into three cone responses whose weights add up to 1 in each row, so white gives
  // about 1 in all three. The cube root then follows the eye's response to brightness.
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  // Lightness comes first, then green to red, then blue to yellow. The last two rows add up to
  // almost zero, so greys have next to no hue.
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// The straight-line distance in OKLab, which follows seen differences more closely than a distance
// in RGB would.
double referenceDistance(const std::array<double, 3>& p, const std::array<double, 3>& q) {
  return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// Converts both colours on each call. The long sweep below converts the palette once and uses the
// other overload.
double referenceDistance(Rgb x, Rgb y) {
  return referenceDistance(referenceLab(x), referenceLab(y));
}

// The fixed part of the 256-colour palette, built here from its definition.
std::vector<Rgb> referenceFixedPalette() {
  constexpr std::array<int, 6> levels{0, 95, 135, 175, 215, 255};
  std::vector<Rgb> entries;
  // Red changes slowest and blue fastest, so a colour's number is 16 + 36r + 6g + b by position in
  // levels. {175, 95, 0} has positions 3, 1, 0 and is number 130.
  for (const int r : levels)
    for (const int g : levels)
      for (const int b : levels)
        entries.push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                           static_cast<std::uint8_t>(b)});
  for (int k = 0; k < 24; ++k) {
    // Runs from 8 to 238 in steps of 10, without pure black or white, which the cube already has.
    const auto grey = static_cast<std::uint8_t>(8 + 10 * k);
    entries.push_back({grey, grey, grey});
  }
  return entries;  // entry i is colour 16 + i
}

// Starts from an empty string, so the comparison sees just what one call appends.
std::string sgr(ColourDepth depth, ColourLayer layer, Rgb colour) {
  std::string out;
  appendColourSgr(out, depth, layer, colour);
  return out;
}

TEST(ColourMappingTest, RootsAndTransferCurveMatchTheLibrary) {
  for (const double value : {1e-9, 0.0021, 0.04, 0.2, 0.5, 0.999, 1.0, 2.0, 27.0}) {
    // The tolerance grows with the value, so a tiny root is held to the same number of correct
    // digits as a large one.
    EXPECT_NEAR(oklab::root(value, 3), std::cbrt(value), 1e-15 * std::cbrt(value)) << value;
    // The fifth root matters for the 2.4 power: x^2.4 is x squared times the square of x's fifth
    // root.
    EXPECT_NEAR(oklab::root(value, 5), std::pow(value, 0.2), 1e-15 * std::pow(value, 0.2)) << value;
  }
  // Zero needs its own check, as a relative tolerance would shrink to nothing there.
  EXPECT_EQ(oklab::root(0, 3), 0);
  for (int level = 0; level < 256; ++level) {
    const double x = level / 255.0;
    const double expected = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    EXPECT_NEAR(oklab::linearLevels[static_cast<std::size_t>(level)], expected, 1e-15) << level;
  }
  // White is lightness 1 with no hue; black is the origin.
  const oklab::Lab white = oklab::fromRgb({255, 255, 255});
  // The published coefficients are rounded, so white misses 1 and 0 by a little. Black is exact
  // because each term is zero.
  EXPECT_NEAR(white.lightness, 1.0, 1e-6);
  EXPECT_NEAR(white.a, 0.0, 1e-6);
  EXPECT_NEAR(white.b, 0.0, 1e-6);
  const oklab::Lab black = oklab::fromRgb({0, 0, 0});
  EXPECT_EQ(black.lightness, 0);
  EXPECT_EQ(black.a, 0);
  EXPECT_EQ(black.b, 0);
}

TEST(ColourMappingTest, FixedPaletteIsTheCubeThenTheGreys) {
  const std::vector<Rgb> reference = referenceFixedPalette();
  // 216 cube colours and 24 greys. A shorter list stops the test here, before the loop reads past
  // its end.
  ASSERT_EQ(reference.size(), 240u);
  for (int index = 16; index < 256; ++index)
    EXPECT_EQ(fixedPaletteEntry(index), reference[static_cast<std::size_t>(index - 16)]) << index;
  // Written out by hand, so a slip made alike in the header and in the reference palette would
  // still be caught. Number 244 is the grey 8 + 10 * 12 = 128.
  const std::vector<std::pair<int, Rgb>> pinned = {
      {16, {0, 0, 0}},        {21, {0, 0, 255}},      {46, {0, 255, 0}},      {59, {95, 95, 95}},
      {130, {175, 95, 0}},    {196, {255, 0, 0}},     {231, {255, 255, 255}}, {232, {8, 8, 8}},
      {244, {128, 128, 128}}, {255, {238, 238, 238}},
  };
  for (const auto& [index, colour] : pinned)
    EXPECT_EQ(fixedPaletteEntry(index), colour) << index << " " << describe(colour);
}

// The sixteen against their nearest entries, as a terminal's 256 colours will show them.
TEST(ColourMappingTest, GridColoursIn256AreTheNearestFixedEntries) {
  constexpr std::array<int, 16> pinned{16,  19, 34, 37, 124, 127, 130, 248,
                                       240, 63, 83, 87, 203, 207, 227, 231};
  const std::vector<Rgb> fixed = referenceFixedPalette();
  for (std::size_t grid = 0; grid < 16; ++grid) {
    // Only colours 16 to 255 take part, since terminals let the user redefine the first sixteen.
    // best counts from 0, so 16 is added when comparing.
    std::size_t best = 0;
    for (std::size_t i = 1; i < fixed.size(); ++i)
      if (referenceDistance(gridPalette[grid], fixed[i]) <
          referenceDistance(gridPalette[grid], fixed[best]))
        best = i;
    EXPECT_EQ(gridColoursIn256[grid], 16 + best) << "grid colour " << grid;
    // The search above shows that an entry is nearest, and the pinned number shows which one it
    // is: brown, grid colour 6, must be 130.
    EXPECT_EQ(gridColoursIn256[grid], pinned[grid]) << "grid colour " << grid;
  }
}

// Over a sweep of colours the constexpr search finds an entry as near as the best one (a tie
// between two entries may fall either way after the last bit).
TEST(ColourMappingTest, NearestFixedEntryAgreesWithABruteForceSearch) {
  const std::vector<Rgb> fixed = referenceFixedPalette();
  std::vector<std::array<double, 3>> fixedLab;
  for (const Rgb entry : fixed) fixedLab.push_back(referenceLab(entry));
  // Steps of 15 reach both 0 and 255, which gives 18 levels a channel and 5832 colours in all.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const Rgb colour{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                         static_cast<std::uint8_t>(b)};
        const std::array<double, 3> lab = referenceLab(colour);
        double best = 1e9;
        for (const auto& entry : fixedLab) best = std::min(best, referenceDistance(lab, entry));
        const int chosen = nearestFixedEntry(colour);
        // Both bounds are asserted before chosen - 16 is used as an index.
        ASSERT_GE(chosen, 16);
        ASSERT_LE(chosen, 255);
        // Distances are compared and not numbers, so either entry of a tie passes.
        EXPECT_NEAR(referenceDistance(lab, fixedLab[static_cast<std::size_t>(chosen - 16)]), best,
                    1e-9)
            << describe(colour) << " gave " << chosen;
      }
  // Each entry of the fixed part is its own nearest.
  for (int index = 16; index < 256; ++index)
    EXPECT_EQ(nearestFixedEntry(fixedPaletteEntry(index)), index) << index;
}

// One grid colour with the SGR codes that give it the same look. look serves only to name the
// colour in a failure.
struct SixteenCase {
  int grid;
  const char* look;
  // The dark colours carry 22, normal intensity, in front: many terminals brighten codes 30 to 37
  // while bold is on. The bright ones have codes of their own from 90, and backgrounds need no
  // such prefix.
  std::string_view foreground;
  std::string_view background;
};

// By look, not by number: the grid counts blue first, SGR red first.
const std::vector<SixteenCase> sixteenCases = {
    {0, "black", "22;30", "40"},      {1, "blue", "22;34", "44"},
    {2, "green", "22;32", "42"},      {3, "cyan", "22;36", "46"},
    {4, "red", "22;31", "41"},        {5, "magenta", "22;35", "45"},
    {6, "brown", "22;33", "43"},      {7, "light grey", "22;37", "47"},
    {8, "dark grey", "90", "100"},    {9, "light blue", "94", "104"},
    {10, "light green", "92", "102"}, {11, "light cyan", "96", "106"},
    {12, "light red", "91", "101"},   {13, "light magenta", "95", "105"},
    {14, "yellow", "93", "103"},      {15, "white", "97", "107"},
};

TEST(ColourMappingTest, SixteenColoursBySameLook) {
  // The grid has blue in bit 0 and red in bit 2, SGR the other way round, so those two bits trade
  // places: 1 becomes 4 and 6 becomes 3. Bit 3, brightness, stays, so 9 becomes 12.
  constexpr std::array<int, 16> pinned{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (std::size_t grid = 0; grid < 16; ++grid) EXPECT_EQ(gridColoursIn16[grid], pinned[grid]);
  for (const SixteenCase& c : sixteenCases) {
    const Rgb colour = gridPalette[static_cast<std::size_t>(c.grid)];
    EXPECT_EQ(sgr(ColourDepth::Basic16, ColourLayer::Foreground, colour), c.foreground) << c.look;
    EXPECT_EQ(sgr(ColourDepth::Basic16, ColourLayer::Background, colour), c.background) << c.look;
    // A colour of the grid must find itself, so no two of the sixteen may be confused by the
    // search.
    EXPECT_EQ(nearestGridColour(colour), c.grid) << c.look;
  }
}

// One colour at one depth and layer, with the SGR parameters expected for it, without the escape
// before them or the m after them.
struct SgrCase {
  ColourDepth depth;
  ColourLayer layer;
  Rgb colour;
  std::string_view text;
};

constexpr auto fore = ColourLayer::Foreground;
constexpr auto back = ColourLayer::Background;

// A leading 38 sets the foreground and 48 the background, followed by 2 for three channels or 5
// for a palette number. At sixteen colours, {150, 0, 0} falls to dark red and {2, 0, 3} to black.
// Without colour nothing is written.
const std::vector<SgrCase> sgrCases = {
    {ColourDepth::TrueColour, fore, {170, 85, 0}, "38;2;170;85;0"},
    {ColourDepth::TrueColour, back, {0, 0, 0}, "48;2;0;0;0"},
    {ColourDepth::TrueColour, fore, {1, 2, 3}, "38;2;1;2;3"},
    {ColourDepth::TrueColour, back, {255, 255, 255}, "48;2;255;255;255"},
    {ColourDepth::Palette256, fore, {170, 85, 0}, "38;5;130"},
    {ColourDepth::Palette256, back, {0, 0, 0}, "48;5;16"},
    {ColourDepth::Palette256, fore, {85, 85, 255}, "38;5;63"},
    // Colours outside the grid are searched for.
    {ColourDepth::Palette256, fore, {128, 128, 128}, "38;5;244"},
    {ColourDepth::Palette256, back, {255, 0, 0}, "48;5;196"},
    {ColourDepth::Palette256, fore, {250, 2, 3}, "38;5;196"},
    {ColourDepth::Palette256, fore, {0, 0, 1}, "38;5;16"},
    {ColourDepth::Basic16, fore, {150, 0, 0}, "22;31"},
    {ColourDepth::Basic16, fore, {250, 250, 250}, "97"},
    {ColourDepth::Basic16, back, {2, 0, 3}, "40"},
    {ColourDepth::None, fore, {170, 85, 0}, ""},
    {ColourDepth::None, back, {0, 0, 0}, ""},
};

TEST(ColourMappingTest, SgrTextAtEachDepth) {
  for (const SgrCase& c : sgrCases)
    EXPECT_EQ(sgr(c.depth, c.layer, c.colour), c.text)
        << colourDepthName(c.depth) << " " << describe(c.colour);
}

TEST(ColourMappingTest, SgrTextIsAppendedToWhatIsThere) {
  std::string out = "\x1b[";
  // The function adds neither the escape, the separator nor the final m, so a caller can join
  // several settings into one sequence, as here.
  appendColourSgr(out, ColourDepth::Palette256, ColourLayer::Foreground, gridPalette[7]);
  out += ';';
  appendColourSgr(out, ColourDepth::Palette256, ColourLayer::Background, gridPalette[0]);
  out += 'm';
  EXPECT_EQ(out, "\x1b[38;5;248;48;5;16m");
}

}  // namespace
}  // namespace tindre::platform::vt
