#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "palette/image_change.h"

namespace tindre {

// An IPS patch: "PATCH", records of a 24-bit big-endian offset, a 16-bit length and the bytes,
// then "EOF". It cannot shrink a file, nor does a change.
class IpsPatch {
 public:
  // The first offset the 24 bits cannot hold.
  static constexpr std::uint32_t offsetLimit = 1u << 24;

  // The patch of the change: one record per run of changed bytes, every byte past the source's
  // end included; only those bytes are read. Refused (with why) when a change lies at or past
  // 16 MiB.
  static std::variant<std::vector<std::uint8_t>, std::string> make(const ImageChange& change);
};

}  // namespace tindre
