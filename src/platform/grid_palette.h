#pragma once

#include <array>
#include <cstdint>

#include "platform/display.h"

namespace tindre {

// The display takes each level as 6 bits; the palette seam speaks 8 bits (level * 255 / 63).
inline constexpr std::array<std::array<int, 3>, 16> gridPaletteLevels{{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

// The 16 colours that the 80x30 grid is drawn in.
inline constexpr platform::Palette gridPalette = [] {
  platform::Palette palette{};
  const auto eightBit = [](int level) { return static_cast<std::uint8_t>(level * 255 / 63); };
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = {eightBit(gridPaletteLevels[i][0]), eightBit(gridPaletteLevels[i][1]),
                  eightBit(gridPaletteLevels[i][2])};
  return palette;
}();

}  // namespace tindre
