#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "palette/palette_file.h"

namespace tindre {

// A JASC-PAL palette: "JASC-PAL", the version "0100", the colour count, then one colour a line
// as three decimal channels; lines end in CR LF. It has no names: the order is the slots'.
class JascPalette {
 public:
  static constexpr std::string_view magic = "JASC-PAL";

  static std::string write(const std::array<std::uint8_t, 8>& bytes);
  // Exactly four colours, the count saying so; refused with the place otherwise.
  static PaletteReading read(std::string_view text);
};

}  // namespace tindre
