// The locked ranges of one handle: what is held, and what of a new range is not held yet.
#include "files/held_ranges.h"

#include <algorithm>
#include <iterator>

namespace tindre {

std::vector<HeldRanges::Range> HeldRanges::missing(std::uint64_t start, std::uint64_t end) const {
  std::vector<Range> parts;
  auto run = runs_.upper_bound(start);
  if (run != runs_.begin()) start = std::max(start, std::prev(run)->second);
  for (; start < end; ++run) {
    if (run == runs_.end() || run->first >= end) {
      parts.emplace_back(start, end);
      break;
    }
    if (run->first > start) parts.emplace_back(start, run->first);
    start = std::max(start, run->second);
  }
  return parts;
}

void HeldRanges::add(std::uint64_t start, std::uint64_t end) {
  if (start >= end) return;
  auto run = runs_.upper_bound(start);
  if (run != runs_.begin() && std::prev(run)->second >= start) {
    --run;
    start = run->first;
    end = std::max(end, run->second);
    run = runs_.erase(run);
  }
  while (run != runs_.end() && run->first <= end) {
    end = std::max(end, run->second);
    run = runs_.erase(run);
  }
  runs_.emplace(start, end);
}

}  // namespace tindre
