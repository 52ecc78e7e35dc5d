#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tindre::text {

// A hex digit's value, either case; nothing for any other character.
constexpr std::optional<unsigned> hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// Hexadecimal as the command line takes it beside the prompts' own forms: "0xNN" or "$NN", the
// prefix and the digits in either case.
class HexForms {
 public:
  // Whether the text starts like one ("0x", "0X" or "$"), well formed or not.
  static bool looksLikeHex(std::string_view text);
  // The value of a whole, well-formed hex text of at most maxDigits digits (leading zeros count);
  // nothing for any other text.
  static std::optional<std::uint32_t> valueOf(std::string_view text, std::size_t maxDigits = 8);
};

}  // namespace tindre::text
