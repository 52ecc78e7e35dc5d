// "0xNN" and "$NN": the hex forms the prompts never took.
#include "text/hex_forms.h"

namespace tindre::text {
namespace {

// Zero doubles as the answer for no prefix, and both callers rely on that.
std::size_t prefixLength(std::string_view text) {
  if (text.starts_with('$')) return 1;
  if (text.starts_with("0x") || text.starts_with("0X")) return 2;
  return 0;
}

}  // namespace

bool HexForms::looksLikeHex(std::string_view text) {
  return prefixLength(text) != 0;
}

std::optional<std::uint32_t> HexForms::valueOf(std::string_view text, std::size_t maxDigits) {
  const std::size_t prefix = prefixLength(text);
  const std::string_view digits = text.substr(prefix);
  // Eight digits fill the 32 bits of the result, so a larger limit is refused outright and the
  // shift below never pushes a digit out.
  if (prefix == 0 || digits.empty() || digits.size() > maxDigits || maxDigits > 8) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char c : digits) {
    const auto digit = hexDigitValue(c);
    if (!digit) return std::nullopt;
    // "$1F" goes from 1 to 1 * 16 + 15 = 31.
    value = value << 4 | *digit;
  }
  return value;
}

}  // namespace tindre::text
