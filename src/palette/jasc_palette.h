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

// A JASC-PAL palette: "JASC-PAL", the version "0100", the colour count, then one colour a line
// as three decimal channels; lines end in CR LF. It has no names: the order is the slots'.
class JascPalette {
 public:
  static constexpr std::string_view magic = "JASC-PAL";

  // The records' colours, four each, in order.
  static std::string write(std::span<const RecordBytes> records);
  static std::string write(const RecordBytes& bytes) { return write({&bytes, 1}); }
  // Four colours: the only four, or the four from entry `first` (counted from 0), the count in
  // the header saying how many there are; refused with the place otherwise.
  static PaletteReading read(std::string_view text, std::optional<std::size_t> first = {});
};

}  // namespace tindre
