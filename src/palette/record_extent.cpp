// Where a record lies against the end of its file, and the refusal of a record past that end.
#include "palette/record_extent.h"

#include <algorithm>

#include "palette/palette_table.h"
#include "text/hex_text.h"

namespace tindre {

// The length is asked of the channel at the call, so the answer holds for that moment; an empty
// length passes on as no extent, which callers must tell apart from a record outside the file.
std::optional<RecordExtent> RecordExtent::of(FileChannel& channels, std::int16_t channel,
                                             std::int16_t creature) {
  const std::optional<std::uint64_t> size = channels.length(channel);
  if (!size) return std::nullopt;
  return at(creature, *size);
}

RecordExtent RecordExtent::at(std::int16_t creature, std::uint64_t fileSize) {
  return {creature, PaletteTable::offsetOf(creature), fileSize};
}

namespace {

// Creatures are numbered up to the largest 16-bit number.
constexpr std::uint64_t lastCreature = 32767;

// Counts the creatures of whom the file holds at least partOfLast bytes. The early return keeps
// the unsigned subtraction from wrapping on a short file. For 131072 bytes and a part of 8,
// (131072 - 44357 - 8) / 8 + 1 gives 10839; a part of 1 gives 10840, whose record has three bytes
// inside.
std::int16_t creaturesIn(std::uint64_t fileSize, std::uint64_t partOfLast) {
  const std::uint64_t first = PaletteTable::offsetOf(1);
  if (fileSize < first + partOfLast) return 0;
  const std::uint64_t count = (fileSize - first - partOfLast) / PaletteTable::recordSize + 1;
  // The limit comes before the cast, since a large file's count would not fit 16 bits.
  return static_cast<std::int16_t>(std::min(count, lastCreature));
}

}  // namespace

std::int16_t RecordExtent::lastWhollyInside(std::uint64_t fileSize) {
  return creaturesIn(fileSize, PaletteTable::recordSize);
}

std::int16_t RecordExtent::lastTouched(std::uint64_t fileSize) {
  return creaturesIn(fileSize, 1);
}

bool RecordExtent::whollyInside() const {
  // Summed in 64 bits so that it cannot wrap; a record ending exactly at the file's length is
  // inside.
  return std::uint64_t{offset} + PaletteTable::recordSize <= fileSize;
}

bool RecordExtent::holdsByte(int byteIndex) const {
  return std::uint64_t{offset} + static_cast<std::uint64_t>(byteIndex) < fileSize;
}

std::string RecordExtent::refusal() const {
  return "the record of creature " + std::to_string(creature) + " at " +
         text::HexText::number(offset) + " ends past the end of the file (" +
         std::to_string(fileSize) + " bytes); nothing written (--grow lengthens the file)";
}

std::string RecordExtent::pickerRefusal() const {
  return "creature " + std::to_string(creature) + " lies past the end of the file (" +
         std::to_string(fileSize) + " bytes)";
}

}  // namespace tindre
