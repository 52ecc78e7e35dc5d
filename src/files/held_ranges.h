#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace tindre {

// The byte ranges one handle holds locked, as disjoint runs [start, end). A handle is never asked
// for a range it already holds: one host refuses an exclusive range that the same handle holds,
// wholly or in part, where another simply takes it again.
class HeldRanges {
 public:
  using Range = std::pair<std::uint64_t, std::uint64_t>;  // [start, end)

  // The parts of [start, end) not held yet, in order.
  std::vector<Range> missing(std::uint64_t start, std::uint64_t end) const;
  // [start, end) is held from now on.
  void add(std::uint64_t start, std::uint64_t end);
  bool empty() const { return runs_.empty(); }

 private:
  std::map<std::uint64_t, std::uint64_t> runs_;  // start -> end; touching runs are merged
};

}  // namespace tindre
