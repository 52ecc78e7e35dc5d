// Where a record lies against the end of its file, and the refusal of a record past that end.
#include "palette/record_extent.h"

#include "palette/palette_table.h"
#include "text/hex_text.h"

namespace tindre {

std::optional<RecordExtent> RecordExtent::of(FileChannel& channels, std::int16_t channel,
                                             std::int16_t creature) {
  const std::optional<std::uint64_t> size = channels.length(channel);
  if (!size) return std::nullopt;
  return at(creature, *size);
}

RecordExtent RecordExtent::at(std::int16_t creature, std::uint64_t fileSize) {
  return {creature, PaletteTable::offsetOf(creature), fileSize};
}

bool RecordExtent::whollyInside() const {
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
