#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tindre::text {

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
