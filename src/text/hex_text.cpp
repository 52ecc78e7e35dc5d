// Upper-case hex for the summary, --show, the colours beside the grid and the picker.
#include "text/hex_text.h"

#include <string_view>

namespace tindre::text {
namespace {

constexpr std::string_view digits = "0123456789ABCDEF";

}  // namespace

std::string HexText::byte(std::uint8_t value) {
  return {digits[value >> 4], digits[value & 0xF]};
}

std::string HexText::bytes(std::span<const std::uint8_t> values) {
  std::string text;
  for (const std::uint8_t value : values) {
    if (!text.empty()) text += ' ';
    text += byte(value);
  }
  return text;
}

std::string HexText::number(std::uint32_t value, std::size_t minDigits) {
  std::string text;
  do {
    text.insert(text.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (text.size() < minDigits) text.insert(0, minDigits - text.size(), '0');
  return "0x" + text;
}

}  // namespace tindre::text
