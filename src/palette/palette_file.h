#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tindre {

enum class PaletteFormat { Json, Gimp, Jasc };

// One record a palette file gives: its eight bytes in file order, and the creature where the
// file names one (the JSON does; a GIMP or JASC-PAL palette holds four colours and no creature).
struct PaletteEntry {
  std::optional<std::int16_t> creature;
  std::array<std::uint8_t, 8> bytes{};
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

struct PaletteContent {
  PaletteFormat format = PaletteFormat::Json;
  std::vector<PaletteEntry> entries;
  // Each 8-bit colour that the 15 bits could not hold, with where it stood and what it became.
  std::vector<std::string> notes;
  friend bool operator==(const PaletteContent&, const PaletteContent&) = default;
};

// A palette file's content or, refused, the place ("line 3, column 5", "creature 25") and why.
using PaletteReading = std::variant<PaletteContent, std::string>;

// A palette file read whole, its format told by its content.
class PaletteFile {
 public:
  // Past any palette: the JSON of the whole table is about 13 MiB.
  static constexpr std::size_t largest = std::size_t{32} << 20;

  static std::optional<PaletteFormat> formatOf(std::string_view text);
  // `first` picks the four colours from that entry (counted from 0) of a GIMP or JASC-PAL palette
  // of more; a JSON palette names its creatures and takes none.
  static PaletteReading read(std::string_view text, std::optional<std::size_t> first = {});
};

}  // namespace tindre
