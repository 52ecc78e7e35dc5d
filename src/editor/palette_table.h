#pragma once

#include <cstdint>
#include <string_view>

#include "editor/palette_record.h"
#include "files/file_channel.h"

namespace tindre {

// Where the ROM image keeps the palette records: one 8-byte record per creature, creatures
// numbered from 1, record 1 at offset 0xAD45.
class PaletteTable {
 public:
  static constexpr std::int32_t firstPosition = 44358;  // 1-based: offset 0xAD45
  static constexpr int recordSize = 8;

  // The 1-based file position of byte byteIndex (0..7) of the creature's record.
  static std::int32_t positionOf(std::int16_t creature, int byteIndex);
  // Eight one-byte reads in file order; bytes past the end of the file read as code 0. A channel
  // that may write holds the record's write lock from here until it is closed.
  static PaletteRecord readRecord(FileChannel& channels, std::int16_t channel,
                                  std::int16_t creature);
  // Writes the one-character text as byte byteIndex of the creature's record, and nothing else.
  static void writeByte(FileChannel& channels, std::int16_t channel, std::int16_t creature,
                        int byteIndex, std::string_view byteText);
};

}  // namespace tindre
