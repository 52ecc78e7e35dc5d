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

bool differs(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
             std::size_t at) {
  return at >= source.size() || source[at] != target[at];
}

}  // namespace

std::variant<std::vector<std::uint8_t>, std::string> IpsPatch::make(
    std::span<const std::uint8_t> source, std::span<const std::uint8_t> target) {
  if (target.size() < source.size()) return std::string("an IPS patch cannot shorten a file");
  std::vector<std::uint8_t> patch;
  append(patch, header);
  std::size_t at = 0;
  while (at < target.size()) {
    if (!differs(source, target, at)) {
      ++at;
      continue;
    }
    std::size_t start = at;
    // One byte earlier, unchanged but harmless to write again, keeps the offset from reading as
    // the trailer.
    if (start == offsetReadAsTrailer) --start;
    if (start >= offsetLimit) {
      return std::string("an IPS patch reaches no further than 16 MiB; a .bps patch does");
    }
    std::size_t end = at;
    while (end < target.size() && end - start < longestRecord && differs(source, target, end)) {
      ++end;
    }
    appendRecord(patch, static_cast<std::uint32_t>(start), target.subspan(start, end - start));
    at = end;
  }
  append(patch, trailer);
  return patch;
}

}  // namespace tindre
