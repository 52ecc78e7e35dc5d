#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "palette/palette_file.h"

namespace tindre {

// One record as --show prints it.
struct ShownRecord {
  std::int16_t creature = 0;
  std::int32_t offset = 0;  // 0-based, of the record's first byte
  std::array<std::uint8_t, 8> bytes{};
  bool pastEnd = false;  // some of its bytes lie at or past the end of the file
};

// Records as JSON: an array of objects, one a line, each with "creature", "offset", "bytes",
// "colours" (each with "name", "value", "rgb" and the 5-bit "r", "g", "b"), "pastEnd" and "file".
// What it writes it reads back; a record read needs "creature" and "bytes" or "colours", and
// other keys are ignored.
class PaletteJson {
 public:
  // `file` is the image's name as given; JSON escaping is the library's, and bytes that are not
  // UTF-8 become U+FFFD.
  static std::string write(std::span<const ShownRecord> records, std::string_view file);
  // One record's object as write puts it on its line.
  static std::string writeRecord(const ShownRecord& record, std::string_view file);
  // The shape --show --json writes is read fast; any other, and any refusal, by readThoroughly.
  static PaletteReading read(std::string_view text);
  // Every valid JSON, one record at a time, each refusal with its place.
  static PaletteReading readThoroughly(std::string_view text);
};

}  // namespace tindre
