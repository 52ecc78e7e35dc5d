// Where a record lies against the end of its file, and the refusal of a write that would grow it.
#include "cli/record_extent.h"

#include "palette/palette_table.h"
#include "text/hex_text.h"

namespace tindre::cli {

using text::HexText;

std::optional<RecordExtent> RecordExtent::of(FileChannel& channels, std::int16_t channel,
                                             std::int16_t creature) {
  const std::optional<std::uint64_t> size = channels.length(channel);
  if (!size) return std::nullopt;
  return RecordExtent{creature,
                      static_cast<std::uint32_t>(PaletteTable::positionOf(creature, 0) - 1), *size};
}

bool RecordExtent::whollyInside() const {
  return std::uint64_t{offset} + PaletteTable::recordSize <= fileSize;
}

std::string RecordExtent::refusal() const {
  return "the record of creature " + std::to_string(creature) + " at " + HexText::number(offset) +
         " ends past the end of the file (" + std::to_string(fileSize) +
         " bytes); nothing written (--grow lengthens the file)";
}

}  // namespace tindre::cli
