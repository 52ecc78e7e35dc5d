// BPS with two of its four actions: source read for what is unchanged, target read for the rest.
#include "palette/bps_patch.h"

#include <string_view>

#include "palette/crc32.h"

namespace tindre {
namespace {

// Builds a patch in one buffer, front to back: header, actions, then checksums. The runs from the
// change drive the actions, and a cursor over the target tells how much unchanged data lies
// between them. A separate streamed pass then yields the source and target checksums.
constexpr std::string_view magic = "BPS1";

enum class Action : std::uint64_t { SourceRead = 0, TargetRead = 1 };

// The length must be at least 1, since it is stored less one above the two action bits: a
// TargetRead of 3 becomes 2 << 2 | 1 = 9.
void appendAction(std::vector<std::uint8_t>& patch, Action action, std::uint64_t length) {
  BpsPatch::appendNumber(patch, (length - 1) << 2 | static_cast<std::uint64_t>(action));
}

void appendCrc(std::vector<std::uint8_t>& patch, std::uint32_t crc) {
  for (int shift = 0; shift < 32; shift += 8) patch.push_back(std::uint8_t(crc >> shift));
}

}  // namespace

// For example, 300 gives 0x2C, leaves 2, which drops to 1, and ends with 0x81; zero is the single
// byte 0x80.
void BpsPatch::appendNumber(std::vector<std::uint8_t>& patch, std::uint64_t number) {
  for (;;) {
    const auto low = std::uint8_t(number & 0x7F);
    number >>= 7;
    if (number == 0) {
      patch.push_back(0x80 | low);
      return;
    }
    patch.push_back(low);
    --number;
  }
}

std::variant<std::vector<std::uint8_t>, std::string> BpsPatch::make(const ImageChange& change) {
  std::vector<std::uint8_t> patch(magic.begin(), magic.end());
  appendNumber(patch, change.sourceSize());
  appendNumber(patch, change.targetSize());
  appendNumber(patch, 0);  // no metadata
  std::uint64_t at = 0;
  for (const ImageChange::Run& run : change.differences()) {
    if (run.start > at) appendAction(patch, Action::SourceRead, run.start - at);
    appendAction(patch, Action::TargetRead, run.end - run.start);
    const std::size_t from = patch.size();
    patch.resize(from + static_cast<std::size_t>(run.end - run.start));
    // The span is taken after the resize, which may move the buffer.
    change.readTarget(run.start, std::span(patch).subspan(from));
    at = run.end;
  }
  if (change.targetSize() > at) appendAction(patch, Action::SourceRead, change.targetSize() - at);
  std::uint32_t sourceCrc = 0;
  std::uint32_t targetCrc = 0;
  const bool whole = change.stream(
      [&](std::span<const std::uint8_t> source, std::span<const std::uint8_t> target) {
        sourceCrc = Crc32::update(sourceCrc, source);
        targetCrc = Crc32::update(targetCrc, target);
      });
  if (!whole) return std::string("the image came up shorter than it was while it was read");
  appendCrc(patch, sourceCrc);
  appendCrc(patch, targetCrc);
  // Computed before its own bytes are appended, so it covers everything up to and including the
  // target's CRC.
  appendCrc(patch, Crc32::of(patch));
  return patch;
}

}  // namespace tindre
