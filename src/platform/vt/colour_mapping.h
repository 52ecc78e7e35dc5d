#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/grid_palette.h"
#include "platform/vt/colour_depth.h"

// How the grid's colours are written at each colour depth. The nearest-colour work is constexpr, so
// the tables the display reads are settled when the program is built.
namespace tindre::platform::vt {

// OKLab: a perceptual space where straight-line distance follows how different two colours look.
namespace oklab {

struct Lab {
  double lightness = 0;
  double a = 0;
  double b = 0;
};

// Newton's method from above the root, where it falls monotonically: it stops once a step no
// longer lowers the estimate. The standard roots are not constexpr.
constexpr double root(double value, int degree) {
  if (value <= 0) return 0;
  double estimate = value < 1 ? 1 : value;
  for (int step = 0; step < 400; ++step) {
    double power = 1;
    for (int i = 1; i < degree; ++i) power *= estimate;
    const double next = ((degree - 1) * estimate + value / power) / degree;
    if (!(next < estimate)) break;
    estimate = next;
  }
  return estimate;
}

// The sRGB transfer curve undone: x^2.4 is x^2 times the fifth root of x^2.
constexpr double linearLevel(int level) {
  const double x = level / 255.0;
  if (x <= 0.04045) return x / 12.92;
  const double y = (x + 0.055) / 1.055;
  return y * y * root(y * y, 5);
}

inline constexpr std::array<double, 256> linearLevels = [] {
  std::array<double, 256> levels{};
  for (int i = 0; i < 256; ++i) levels[static_cast<std::size_t>(i)] = linearLevel(i);
  return levels;
}();

constexpr Lab fromRgb(Rgb colour) {
  const double r = linearLevels[colour.red];
  const double g = linearLevels[colour.green];
  const double b = linearLevels[colour.blue];
  const double l = root(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b, 3);
  const double m = root(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b, 3);
  const double s = root(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b, 3);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Squared: the order is all that matters.
constexpr double distance(const Lab& x, const Lab& y) {
  const double dl = x.lightness - y.lightness, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

}  // namespace oklab

// The 256-colour palette's fixed part: 16..231 the 6x6x6 cube, 232..255 the 24 greys. Entries
// 0..15 are the terminal's own 16 colours and are never chosen by value; index is 16..255.
inline constexpr int firstFixedEntry = 16;
inline constexpr std::array<std::uint8_t, 6> cubeLevels{0, 95, 135, 175, 215, 255};

constexpr Rgb fixedPaletteEntry(int index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int cube = index - firstFixedEntry;
  return {cubeLevels[static_cast<std::size_t>(cube / 36)],
          cubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
          cubeLevels[static_cast<std::size_t>(cube % 6)]};
}

inline constexpr std::array<oklab::Lab, 256 - firstFixedEntry> fixedPaletteLab = [] {
  std::array<oklab::Lab, 256 - firstFixedEntry> table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = oklab::fromRgb(fixedPaletteEntry(firstFixedEntry + static_cast<int>(i)));
  return table;
}();

// The fixed entry that looks most like the colour; a tie goes to the lower entry.
constexpr std::uint8_t nearestFixedEntry(Rgb colour) {
  const oklab::Lab target = oklab::fromRgb(colour);
  std::size_t best = 0;
  for (std::size_t i = 1; i < fixedPaletteLab.size(); ++i)
    if (oklab::distance(target, fixedPaletteLab[i]) <
        oklab::distance(target, fixedPaletteLab[best]))
      best = i;
  return static_cast<std::uint8_t>(firstFixedEntry + best);
}

// Each grid colour's 256-colour entry.
inline constexpr std::array<std::uint8_t, 16> gridColoursIn256 = [] {
  std::array<std::uint8_t, 16> entries{};
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = nearestFixedEntry(gridPalette[i]);
  return entries;
}();

// Each grid colour as the SGR colour of the same look: 0..7 are SGR 30..37 (black, red, green,
// yellow, blue, magenta, cyan, white), 8..15 their bright forms 90..97. The grid counts blue before
// red, so the two orders differ.
inline constexpr std::array<std::uint8_t, 16> gridColoursIn16{0, 4,  2,  6,  1, 5,  3,  7,
                                                              8, 12, 10, 14, 9, 13, 11, 15};

// The grid colour that looks most like the colour; a tie goes to the lower one.
inline constexpr std::array<oklab::Lab, 16> gridPaletteLab = [] {
  std::array<oklab::Lab, 16> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = oklab::fromRgb(gridPalette[i]);
  return table;
}();

constexpr std::uint8_t nearestGridColour(Rgb colour) {
  const oklab::Lab target = oklab::fromRgb(colour);
  std::size_t best = 0;
  for (std::size_t i = 1; i < gridPaletteLab.size(); ++i)
    if (oklab::distance(target, gridPaletteLab[i]) < oklab::distance(target, gridPaletteLab[best]))
      best = i;
  return static_cast<std::uint8_t>(best);
}

enum class ColourLayer { Foreground, Background };

// Appends the SGR parameters (without ESC [ and m) that draw the colour on the layer at the depth:
// 38;2;r;g;b at 24 bits, 38;5;n at 256, 3x or 9x at 16 (4x, 10x behind), nothing without colour.
// At 16 a colour is shown as the grid colour it looks most like, and a normal foreground starts
// with 22: the Linux console makes 90..97 bright by setting bold, which a later 30..37 would keep.
void appendColourSgr(std::string& out, ColourDepth depth, ColourLayer layer, Rgb colour);

// The colour as the terminal gets it at the depth: itself at 24 bits, the palette entry it is
// drawn as at 256 and 16 colours, black without colour. Two colours with the same one look the
// same on the terminal, and appendColourSgr writes the same for either.
Rgb colourAsSent(ColourDepth depth, Rgb colour);

}  // namespace tindre::platform::vt
