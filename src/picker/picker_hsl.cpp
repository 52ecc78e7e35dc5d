// Hue, saturation and lightness over the 15-bit colours: the conversions, and the steps through
// the 32768 colours that the bars of the H/S/L view take.
#include "picker/picker_hsl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "picker/picker_state.h"

namespace tindre::picker {
namespace {

constexpr int colours15 = 1 << 15;
// How much the two parts a step keeps weigh against the one it moves: enough that a step moves
// along its own bar, not so much that it jumps far along it to keep the others exact.
constexpr double keptWeight = 4.0;
constexpr double tiny = 1e-9;

// A part's place as a fraction of its bar, hue's measured round the circle.
double partOf(const Hsl& hsl, HslPart part) {
  switch (part) {
    case HslPart::Hue:
      return hsl.hue / 360.0;
    case HslPart::Saturation:
      return hsl.saturation;
    case HslPart::Lightness:
      break;
  }
  return hsl.lightness;
}

// How far `to` lies from `from` along the part, signed; hue the short way round.
double along(const Hsl& from, const Hsl& to, HslPart part) {
  const double d = partOf(to, part) - partOf(from, part);
  if (part != HslPart::Hue) return d;
  return d - std::round(d);  // -0.5 .. 0.5 of the circle
}

// How much room the lightness leaves for colour: none at black and white, all at half.
double room(const Hsl& hsl) {
  return 1 - std::fabs(2 * hsl.lightness - 1);
}

// The squared distance in the two parts other than `moved`, as they lie in the double cone of the
// colours: a hue matters as much as the colour has chroma (none for a grey), a saturation as
// much as the lightness leaves room for one (none at black and white).
double keptDistance(const Hsl& a, const Hsl& b, HslPart moved) {
  double sum = 0;
  for (const HslPart other : {HslPart::Hue, HslPart::Saturation, HslPart::Lightness}) {
    if (other == moved) continue;
    double d = along(a, b, other);
    if (other == HslPart::Hue)
      d *= (a.saturation * room(a) + b.saturation * room(b)) / 2;
    else if (other == HslPart::Saturation)
      d *= (room(a) + room(b)) / 2;
    sum += d * d;
  }
  return sum;
}

// Made at the first step and kept: on the heap, so that a run that never steps by hue reserves
// nothing for it.
const std::vector<Hsl>& allColours() {
  static const std::vector<Hsl> table = [] {
    std::vector<Hsl> t(colours15);
    for (int v = 0; v < colours15; ++v)
      t[static_cast<std::size_t>(v)] = hslOf(ColourFormat::rgbOf(static_cast<std::uint16_t>(v)));
    return t;
  }();
  return table;
}

}  // namespace

Hsl hslOf(Rgb rgb) {
  const double r = rgb.red / 255.0, g = rgb.green / 255.0, b = rgb.blue / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  const double chroma = high - low;
  Hsl hsl;
  hsl.lightness = (high + low) / 2;
  if (chroma <= 0) return hsl;  // a grey: no hue, no saturation
  hsl.saturation = chroma / (1 - std::fabs(2 * hsl.lightness - 1));
  double sector = 0;
  if (high == r)
    sector = std::fmod((g - b) / chroma + 6, 6);
  else if (high == g)
    sector = (b - r) / chroma + 2;
  else
    sector = (r - g) / chroma + 4;
  hsl.hue = 60 * sector;
  return hsl;
}

Rgb rgbOf(const Hsl& hsl) {
  const double chroma = (1 - std::fabs(2 * hsl.lightness - 1)) * hsl.saturation;
  const double sector = std::fmod(hsl.hue, 360.0) / 60;
  const double x = chroma * (1 - std::fabs(std::fmod(sector, 2) - 1));
  double r = 0, g = 0, b = 0;
  if (sector < 1) r = chroma, g = x;
  else if (sector < 2) r = x, g = chroma;
  else if (sector < 3) g = chroma, b = x;
  else if (sector < 4) g = x, b = chroma;
  else if (sector < 5) r = x, b = chroma;
  else r = chroma, b = x;
  const double m = hsl.lightness - chroma / 2;
  const auto level = [m](double c) {
    return static_cast<std::uint8_t>(std::clamp(std::lround((c + m) * 255), 0L, 255L));
  };
  return {level(r), level(g), level(b)};
}

int hslNumber(std::uint16_t colour, HslPart part) {
  const Hsl hsl = hslOf(ColourFormat::rgbOf(colour));
  const auto maximum = hslMaximum[static_cast<std::size_t>(part)];
  if (part == HslPart::Hue) return static_cast<int>(std::lround(hsl.hue)) % (maximum + 1);
  return static_cast<int>(std::lround(partOf(hsl, part) * maximum));
}

int hslCell(std::uint16_t colour, HslPart part) {
  const double place = partOf(hslOf(ColourFormat::rgbOf(colour)), part);
  return std::clamp(static_cast<int>(std::lround(place * channelMaximum)), 0, channelMaximum);
}

std::uint16_t hslStep(std::uint16_t colour, HslPart part, int direction) {
  const std::uint16_t own = colour & 0x7FFF;
  const auto& table = allColours();
  const Hsl& from = table[own];
  double best = std::numeric_limits<double>::infinity();
  std::uint16_t found = own;
  for (int v = 0; v < colours15; ++v) {
    const Hsl& to = table[static_cast<std::size_t>(v)];
    const double moved = along(from, to, part) * direction;
    if (moved <= tiny) continue;
    const double cost = moved * moved + keptWeight * keptDistance(from, to, part);
    if (cost < best) {
      best = cost;
      found = static_cast<std::uint16_t>(v);
    }
  }
  return found;
}

std::uint16_t withHslNumber(std::uint16_t colour, HslPart part, int number) {
  const auto& table = allColours();
  const Hsl& from = table[colour & 0x7FFF];
  Hsl target = from;
  const double maximum = hslMaximum[static_cast<std::size_t>(part)];
  const double place = std::clamp(number / maximum, 0.0, 1.0);
  switch (part) {
    case HslPart::Hue:
      target.hue = number % 360;
      break;
    case HslPart::Saturation:
      target.saturation = place;
      break;
    case HslPart::Lightness:
      target.lightness = place;
      break;
  }
  double best = std::numeric_limits<double>::infinity();
  std::uint16_t found = colour & 0x7FFF;
  for (int v = 0; v < colours15; ++v) {
    const Hsl& to = table[static_cast<std::size_t>(v)];
    const double d = along(target, to, part);
    const double cost = d * d + keptWeight * keptDistance(target, to, part);
    if (cost < best) {
      best = cost;
      found = static_cast<std::uint16_t>(v);
    }
  }
  return found;
}

}  // namespace tindre::picker
