#pragma once

#include <cstdint>
#include <span>

namespace tindre {

// The CRC-32 of zip and PNG (reflected polynomial 0xEDB88320), which BPS patches carry.
class Crc32 {
 public:
  static std::uint32_t of(std::span<const std::uint8_t> bytes);
};

}  // namespace tindre
