// The palette table of the image: where a creature's record lies, read whole and written byte by
// byte.
#include "editor/palette_table.h"

#include <string>

namespace tindre {

std::int32_t PaletteTable::positionOf(std::int16_t creature, int byteIndex) {
  // The record's offset is formed in 32 bits: from creature 4097 up, 8 * (n - 1) no longer fits
  // 16 bits, and a 16-bit offset would wrap so that n and n + 8192 name the same record.
  const std::int32_t recordOffset = recordSize * (std::int32_t{creature} - 1);
  return firstPosition + recordOffset + byteIndex;
}

PaletteRecord PaletteTable::readRecord(FileChannel& channels, std::int16_t channel,
                                       std::int16_t creature) {
  // No other writer may change the record between this read and the last write that follows it.
  channels.lockForWriting(channel, positionOf(creature, 0), recordSize);
  PaletteRecord record;
  for (int k = 0; k < recordSize; ++k) {
    // A read fills as many characters as the text holds: one, a blank until the byte replaces it.
    record.bytes[k] = std::string(1, ' ');
    channels.readAt(channel, positionOf(creature, k), record.bytes[k]);
  }
  return record;
}

void PaletteTable::writeByte(FileChannel& channels, std::int16_t channel, std::int16_t creature,
                             int byteIndex, std::string_view byteText) {
  channels.writeAt(channel, positionOf(creature, byteIndex), byteText);
}

}  // namespace tindre
