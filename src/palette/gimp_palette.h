#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "palette/palette_file.h"

namespace tindre {

// A GIMP palette (.gpl): "GIMP Palette", optional "Name:" and "Columns:" lines, "#" comments,
// then one colour a line as three decimal channels and a name.
class GimpPalette {
 public:
  static constexpr std::string_view magic = "GIMP Palette";

  // The record's four colours named by slot.
  static std::string write(const std::array<std::uint8_t, 8>& bytes, std::string_view name);
  // Exactly four colours; refused with the place otherwise.
  static PaletteReading read(std::string_view text);
};

}  // namespace tindre
