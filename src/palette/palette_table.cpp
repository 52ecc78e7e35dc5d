// The palette table of the image: where a creature's record lies, read whole and written byte by
// byte, and what its observers are told of it.
#include "palette/palette_table.h"

#include <cstring>
#include <string>

#include "runtime/run_time_error.h"

namespace tindre {

std::int32_t PaletteTable::positionOf(std::int16_t creature, int byteIndex) {
  // The record's offset is formed in 32 bits: from creature 4097 up, 8 * (n - 1) no longer fits
  // 16 bits, and a 16-bit offset would wrap so that n and n + 8192 name the same record.
  const std::int32_t recordOffset = recordSize * (std::int32_t{creature} - 1);
  return firstPosition + recordOffset + byteIndex;
}

std::uint32_t PaletteTable::offsetOf(std::int16_t creature) {
  return static_cast<std::uint32_t>(positionOf(creature, 0) - 1);
}

PaletteTable::PaletteTable(FileChannel& channels, std::int16_t channel)
    : channels_(channels), channel_(channel) {
  channels_.setBeforeClose([this](std::int16_t closing) {
    if (closing == channel_) tellRecordAtEnd();
  });
}

PaletteTable::~PaletteTable() {
  channels_.setBeforeClose(nullptr);
}

// What cannot be read back is not told: the summary keeps what it knows.
void PaletteTable::tellRecordAtEnd() {
  if (observers_.empty()) return;
  if (const std::optional<RecordAtEnd> end = readBack())
    for (PaletteObserver* observer : observers_) observer->recordAtEnd(*end);
}

std::optional<RecordAtEnd> PaletteTable::readBack() {
  const ChannelBlock* block = channels_.block(channel_);
  if (!read_ || !block || block->isDevice) return std::nullopt;
  try {
    RecordAtEnd end;
    std::string bytes(recordSize, ' ');
    channels_.readAt(channel_, positionOf(*read_, 0), bytes);
    for (int k = 0; k < recordSize; ++k) end.bytes[k] = static_cast<std::uint8_t>(bytes[k]);
    end.fileSize = channels_.length(channel_).value_or(0);
    end.stillNamed = channels_.stillNamed(channel_);
    return end;
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

PaletteRecord PaletteTable::readRecord(std::int16_t creature) {
  // No other writer may change the record between this read and the last write that follows it.
  channels_.lockForWriting(channel_, positionOf(creature, 0), recordSize);
  const PaletteRecord record = readBytes(creature);
  const ChannelBlock* block = channels_.block(channel_);
  read_ = creature;
  RecordRead read;
  read.fileName = block->givenName;
  read.creature = creature;
  read.offset = offsetOf(creature);
  read.nameTyped = block->nameTyped;
  read.hostPath = block->hostPath;
  read.onDevice = block->isDevice;
  read.fileSize = channels_.length(channel_).value_or(0);
  for (int k = 0; k < recordSize; ++k)
    read.bytes[k] = static_cast<std::uint8_t>(record.bytes[k][0]);
  for (PaletteObserver* observer : observers_) observer->recordRead(read);
  return record;
}

std::vector<RunRecord> PaletteTable::readRun(std::int16_t first, std::int16_t last) {
  const std::size_t count = static_cast<std::size_t>(last - first + 1);
  std::vector<RunRecord> run(count);
  const ChannelBlock* block = channels_.block(channel_);
  if (block && block->isDevice) {
    for (std::size_t i = 0; i < count; ++i) {
      const PaletteRecord record = readBytes(static_cast<std::int16_t>(first + i));
      for (int k = 0; k < recordSize; ++k)
        run[i].bytes[k] = static_cast<std::uint8_t>(record.bytes[k][0]);
      // Byte 7 is read last: a short read there means the record runs past the end.
      run[i].pastEnd = channels_.block(channel_)->endReached;
    }
    return run;
  }
  const std::int32_t start = positionOf(first, 0);
  std::string text(count * recordSize, ' ');
  channels_.readAt(channel_, start, text);
  const auto inFile =
      static_cast<std::size_t>(channels_.block(channel_)->currentPosition - (start - 1));
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(run[i].bytes.data(), text.data() + i * recordSize, recordSize);
    run[i].pastEnd = (i + 1) * recordSize > inFile;
  }
  return run;
}

std::vector<RunRecord> PaletteTable::readRunForWriting(std::int16_t first, std::int16_t last) {
  channels_.lockForWriting(channel_, positionOf(first, 0), recordSize * (last - first + 1));
  return readRun(first, last);
}

PaletteRecord PaletteTable::readBytes(std::int16_t creature) {
  PaletteRecord record;
  for (int k = 0; k < recordSize; ++k) {
    // A read fills as many characters as the text holds: one, a blank until the byte replaces it.
    record.bytes[k] = std::string(1, ' ');
    channels_.readAt(channel_, positionOf(creature, k), record.bytes[k]);
  }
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

void PaletteTable::writeChanges(std::int16_t creature, const RecordBytes& bytes,
                                std::bitset<8> changed) {
  if (changed.none()) return;
  int first = 0;
  while (!changed[static_cast<std::size_t>(first)]) ++first;
  int last = recordSize - 1;
  while (!changed[static_cast<std::size_t>(last)]) --last;
  const std::int32_t position = positionOf(creature, first);
  const std::string text(bytes.begin() + first, bytes.begin() + last + 1);
  if (channels_.block(channel_)) {
    for (PaletteObserver* observer : observers_) {
      if (const auto refusal = observer->beforeWrite(first)) {
        channels_.refuseWrite(channel_, position, text.size(), *refusal);
      }
    }
  }
  channels_.writeAtUnflushed(channel_, position, text);
  if (read_ != creature) return;
  for (int k = first; k <= last; ++k) {
    if (changed[static_cast<std::size_t>(k)]) {
      for (PaletteObserver* observer : observers_) observer->byteWritten(k, bytes[k]);
    }
  }
}

void PaletteTable::flush() {
  channels_.flush(channel_);
}

// Only one byte of the record read whole is told of, and only while its channel is open.
bool PaletteTable::told(std::int16_t creature, std::string_view byteText) const {
  return read_ == creature && byteText.size() == 1 && channels_.block(channel_) != nullptr;
}

}  // namespace tindre
