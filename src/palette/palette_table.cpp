// The palette table of the image: where a creature's record lies, read whole and written byte by
// byte, and what its observers are told of it.
#include "palette/palette_table.h"

#include <string>

namespace tindre {

std::int32_t PaletteTable::positionOf(std::int16_t creature, int byteIndex) {
  // The record's offset is formed in 32 bits: from creature 4097 up, 8 * (n - 1) no longer fits
  // 16 bits, and a 16-bit offset would wrap so that n and n + 8192 name the same record.
  const std::int32_t recordOffset = recordSize * (std::int32_t{creature} - 1);
  return firstPosition + recordOffset + byteIndex;
}

PaletteTable::PaletteTable(FileChannel& channels, std::int16_t channel)
    : channels_(channels), channel_(channel) {}

PaletteRecord PaletteTable::readRecord(std::int16_t creature) {
  // No other writer may change the record between this read and the last write that follows it.
  channels_.lockForWriting(channel_, positionOf(creature, 0), recordSize);
  PaletteRecord record;
  for (int k = 0; k < recordSize; ++k) {
    // A read fills as many characters as the text holds: one, a blank until the byte replaces it.
    record.bytes[k] = std::string(1, ' ');
    channels_.readAt(channel_, positionOf(creature, k), record.bytes[k]);
  }
  const ChannelBlock* block = channels_.block(channel_);
  if (block->isDevice) return record;
  read_ = creature;
  RecordRead read{
      block->givenName, creature, static_cast<std::uint32_t>(positionOf(creature, 0) - 1), {}};
  for (int k = 0; k < recordSize; ++k)
    read.bytes[k] = static_cast<std::uint8_t>(record.bytes[k][0]);
  for (PaletteObserver* observer : observers_) observer->recordRead(read);
  return record;
}

void PaletteTable::promptFor(int byteIndex) {
  if (!read_) return;
  for (PaletteObserver* observer : observers_) observer->promptFor(byteIndex);
}

void PaletteTable::writeByte(std::int16_t creature, int byteIndex, std::string_view byteText) {
  const std::int32_t position = positionOf(creature, byteIndex);
  const bool toldOfIt = told(creature, byteText);
  if (toldOfIt) {
    for (PaletteObserver* observer : observers_) {
      if (const auto refusal = observer->beforeWrite(byteIndex)) {
        channels_.refuseWrite(channel_, position, byteText.size(), *refusal);
      }
    }
  }
  channels_.writeAt(channel_, position, byteText);
  if (!toldOfIt) return;
  const auto byte = static_cast<std::uint8_t>(byteText.front());
  for (PaletteObserver* observer : observers_) observer->byteWritten(byteIndex, byte);
}

// Only one byte of the record read whole is told of, and only while its channel is open.
bool PaletteTable::told(std::int16_t creature, std::string_view byteText) const {
  return read_ == creature && byteText.size() == 1 && channels_.block(channel_) != nullptr;
}

}  // namespace tindre
