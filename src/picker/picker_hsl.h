#pragma once

#include <array>
#include <cstdint>

#include "palette/colour_format.h"

namespace tindre::picker {

// A colour as hue (degrees, 0 up to 360), saturation and lightness (0 to 1), the colour pickers'
// second view of the same colour, taken from the 8-bit colour the 15 bits are shown as.
struct Hsl {
  double hue = 0;
  double saturation = 0;
  double lightness = 0;
};

Hsl hslOf(Rgb rgb);
Rgb rgbOf(const Hsl& hsl);

// The three parts in the order of their bars, and the numbers their bars show: degrees and
// percent.
enum class HslPart { Hue, Saturation, Lightness };
inline constexpr std::array<int, 3> hslMaximum{359, 100, 100};
inline constexpr std::array<char, 3> hslLetters{'H', 'S', 'L'};

// A 15-bit colour's part as its bar's number, and the bar cell (0..31) where it lies.
int hslNumber(std::uint16_t colour, HslPart part);
int hslCell(std::uint16_t colour, HslPart part);

// The nearest 15-bit colour whose part lies in the direction (+1 or -1) and differs, the other two
// parts kept as near as they can be: a step that never does nothing. The colour itself when no
// colour lies that way (lightness already at its top). Bit 15 is not the colour's: it is left 0.
std::uint16_t hslStep(std::uint16_t colour, HslPart part, int direction);
// The 15-bit colour nearest to the colour with its part set to a number of its bar (degrees or
// percent).
std::uint16_t withHslNumber(std::uint16_t colour, HslPart part, int number);

}  // namespace tindre::picker
