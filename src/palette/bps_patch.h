#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "palette/image_change.h"

namespace tindre {

// A BPS patch: "BPS1", the source, target and metadata sizes as variable-length numbers, the
// actions that build the target, and the CRC-32s of source, target and the patch before them.
class BpsPatch {
 public:
  // The patch of the change: the unchanged stretches read from the source where they lie, the
  // changed ones given in the patch. The image is read once, in pieces, for the checksums; why
  // not, when it came up shorter than it was.
  static std::variant<std::vector<std::uint8_t>, std::string> make(const ImageChange& change);
  // A number in the format's encoding: seven bits a byte, low first, the last byte's top bit set,
  // and one taken off each continuation so that every number has one spelling.
  static void appendNumber(std::vector<std::uint8_t>& patch, std::uint64_t number);
};

}  // namespace tindre
