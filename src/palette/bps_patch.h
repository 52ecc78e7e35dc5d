#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tindre {

// A BPS patch: "BPS1", the source, target and metadata sizes as variable-length numbers, the
// actions that build the target, and the CRC-32s of source, target and the patch before them.
class BpsPatch {
 public:
  // The patch that turns source into target: the unchanged stretches read from the source where
  // they lie, the changed ones given in the patch.
  static std::vector<std::uint8_t> make(std::span<const std::uint8_t> source,
                                        std::span<const std::uint8_t> target);
  // A number in the format's encoding: seven bits a byte, low first, the last byte's top bit set,
  // and one taken off each continuation so that every number has one spelling.
  static void appendNumber(std::vector<std::uint8_t>& patch, std::uint64_t number);
};

}  // namespace tindre
