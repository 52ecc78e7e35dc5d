#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "palette/palette_file.h"
#include "palette/palette_record.h"

namespace tindre {

// A GIMP palette (.gpl): "GIMP Palette", optional "Name:" and "Columns:" lines, "#" comments,
// then one colour a line as three decimal channels and a name.
class GimpPalette {
 public:
  static constexpr std::string_view magic = "GIMP Palette";

  // The records' colours, four each: named by slot, and by creature too when there are several
  // (from `firstCreature` on). `name` is the palette's Name: line.
  static std::string write(std::span<const RecordBytes> records, std::int16_t firstCreature,
                           std::string_view name);
  static std::string write(const RecordBytes& bytes, std::string_view name) {
    return write({&bytes, 1}, 1, name);
  }
  // Four colours: the only four, or the four from entry `first` (counted from 0); refused with
  // the place otherwise.
  static PaletteReading read(std::string_view text, std::optional<std::size_t> first = {});
};

}  // namespace tindre
