// IPS: the runs where source and target differ, each as an offset, a length and the new bytes.
#include "palette/ips_patch.h"

#include <algorithm>
#include <string_view>

namespace tindre {
namespace {

constexpr std::string_view header = "PATCH";
constexpr std::string_view trailer = "EOF";
// A record at this offset would read, where the applier expects the trailer, as "EOF".
constexpr std::uint32_t offsetReadAsTrailer = 0x454F46;
constexpr std::size_t longestRecord = 0xFFFF;

void append(std::vector<std::uint8_t>& patch, std::string_view text) {
  patch.insert(patch.end(), text.begin(), text.end());
}

void appendRecord(std::vector<std::uint8_t>& patch, std::uint32_t offset,
                  std::span<const std::uint8_t> bytes) {
  patch.push_back(std::uint8_t(offset >> 16));
  patch.push_back(std::uint8_t(offset >> 8));
  patch.push_back(std::uint8_t(offset));
  patch.push_back(std::uint8_t(bytes.size() >> 8));
  patch.push_back(std::uint8_t(bytes.size()));
  patch.insert(patch.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::variant<std::vector<std::uint8_t>, std::string> IpsPatch::make(const ImageChange& change) {
  std::vector<std::uint8_t> patch;
  append(patch, header);
  std::vector<std::uint8_t> bytes;
  for (const ImageChange::Run& run : change.differences()) {
    for (std::uint64_t at = run.start; at < run.end;) {
      std::uint64_t start = at;
      // One byte earlier, unchanged but harmless to write again, keeps the offset from reading
      // as the trailer.
      if (start == offsetReadAsTrailer) --start;
      if (start >= offsetLimit) {
        return std::string("an IPS patch reaches no further than 16 MiB; a .bps patch does");
      }
      const std::uint64_t end = std::min<std::uint64_t>(run.end, start + longestRecord);
      bytes.resize(static_cast<std::size_t>(end - start));
      change.readTarget(start, bytes);
      appendRecord(patch, static_cast<std::uint32_t>(start), bytes);
      at = end;
    }
  }
  append(patch, trailer);
  return patch;
}

}  // namespace tindre
