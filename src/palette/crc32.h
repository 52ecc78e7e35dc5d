#pragma once

#include <cstdint>
#include <span>

namespace tindre {

// The CRC-32 of zip and PNG (reflected polynomial 0xEDB88320), which BPS patches carry.
class Crc32 {
 public:
  static std::uint32_t of(std::span<const std::uint8_t> bytes) { return update(0, bytes); }
  // The CRC of the bytes whose CRC was `crc` followed by these: a long file goes through in
  // pieces.
  static std::uint32_t update(std::uint32_t crc, std::span<const std::uint8_t> bytes);
};

}  // namespace tindre
