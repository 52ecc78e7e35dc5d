// BPS with two of its four actions: source read for what is unchanged, target read for the rest.
#include "palette/bps_patch.h"

#include <string_view>

#include "palette/crc32.h"

namespace tindre {
namespace {

constexpr std::string_view magic = "BPS1";

enum class Action : std::uint64_t { SourceRead = 0, TargetRead = 1 };

// The length is stored less one, above the two action bits, so it must be at least 1: zero would
// wrap. Five bytes of TargetRead give 4 << 2 | 1 = 17, written as 0x91.
void appendAction(std::vector<std::uint8_t>& patch, Action action, std::size_t length) {
  BpsPatch::appendNumber(patch,
                         (std::uint64_t{length} - 1) << 2 | static_cast<std::uint64_t>(action));
}

// Low byte first, whatever the host's byte order.
void appendCrc(std::vector<std::uint8_t>& patch, std::uint32_t crc) {
  for (int shift = 0; shift < 32; shift += 8) patch.push_back(std::uint8_t(crc >> shift));
}

}  // namespace

void BpsPatch::appendNumber(std::vector<std::uint8_t>& patch, std::uint64_t number) {
  for (;;) {
    const auto low = std::uint8_t(number & 0x7F);
    number >>= 7;
    if (number == 0) {
      patch.push_back(0x80 | low);
      return;
    }
    patch.push_back(low);
    // 128 leaves 1 after the shift, which drops to 0 here, so it is written 0x00 0x80.
    --number;
  }
}

std::vector<std::uint8_t> BpsPatch::make(std::span<const std::uint8_t> source,
                                         std::span<const std::uint8_t> target) {
  std::vector<std::uint8_t> patch(magic.begin(), magic.end());
  appendNumber(patch, source.size());
  appendNumber(patch, target.size());
  appendNumber(patch, 0);  // no metadata
  // Positions past the source's end count as changed, so a longer target's tail is carried in the
  // patch.
  const auto unchanged = [&](std::size_t at) {
    return at < source.size() && source[at] == target[at];
  };
  for (std::size_t at = 0; at < target.size();) {
    const bool fromSource = unchanged(at);
    // The first test compares at with itself, so each run holds at least one byte and the loop
    // advances.
    std::size_t end = at;
    while (end < target.size() && unchanged(end) == fromSource) ++end;
    appendAction(patch, fromSource ? Action::SourceRead : Action::TargetRead, end - at);
    if (!fromSource) patch.insert(patch.end(), target.begin() + at, target.begin() + end);
    at = end;
  }
  appendCrc(patch, Crc32::of(source));
  appendCrc(patch, Crc32::of(target));
  // Comes last because it also covers the two checksums just appended.
  appendCrc(patch, Crc32::of(patch));
  return patch;
}

}  // namespace tindre
