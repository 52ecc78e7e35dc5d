// Where a record lies against the end of its file, and the refusal of a record past that end.
#include "palette/record_extent.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "palette/palette_table.h"

namespace tindre {
namespace {

// "0x" and the offset in upper-case hex, as the command line shows offsets.
std::string hexNumber(std::uint32_t value) {
  std::array<char, 8> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
  std::string text(digits.data(), end);
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  return "0x" + text;
}

}  // namespace

std::optional<RecordExtent> RecordExtent::of(FileChannel& channels, std::int16_t channel,
                                             std::int16_t creature) {
  const std::optional<std::uint64_t> size = channels.length(channel);
  if (!size) return std::nullopt;
  return RecordExtent{creature, PaletteTable::offsetOf(creature), *size};
}

bool RecordExtent::whollyInside() const {
  return std::uint64_t{offset} + PaletteTable::recordSize <= fileSize;
}

bool RecordExtent::holdsByte(int byteIndex) const {
  return std::uint64_t{offset} + static_cast<std::uint64_t>(byteIndex) < fileSize;
}

std::string RecordExtent::refusal() const {
  return "the record of creature " + std::to_string(creature) + " at " + hexNumber(offset) +
         " ends past the end of the file (" + std::to_string(fileSize) +
         " bytes); nothing written (--grow lengthens the file)";
}

std::string RecordExtent::pickerRefusal() const {
  return "creature " + std::to_string(creature) + " lies past the end of the file (" +
         std::to_string(fileSize) + " bytes)";
}

}  // namespace tindre
