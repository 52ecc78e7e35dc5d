#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tindre::text {

// Numbers and bytes in upper-case hex, as the command line's outputs show them.
class HexText {
 public:
  // Two digits: "0C".
  static std::string byte(std::uint8_t value);
  // Each byte in two digits, a blank between: "BB 10 31".
  static std::string bytes(std::span<const std::uint8_t> values);
  // "0x" and at least minDigits digits, at least one: "0xAE05".
  static std::string number(std::uint32_t value, std::size_t minDigits = 1);
};

}  // namespace tindre::text
