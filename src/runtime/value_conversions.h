#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tindre {

// The number and text conversions of the editor; each refuses before it makes anything.
class ValueConversions {
 public:
  // Round half to even; 6 "Overflow" when the rounded value is outside -32768..32767 or x is not
  // finite.
  static std::int16_t roundToInteger(float x);
  // The same rounding and refusal for a double-precision value (a typed number before it is
  // narrowed).
  static std::int16_t roundDoubleToInteger(double x);
  // A one-character text; 5 "Illegal function call" outside 0..255, 14 "Out of string space" when
  // no storage can be had.
  static std::string charFromCode(std::int16_t code);
  // The code of the first character; 5 "Illegal function call" for the empty text.
  static std::int16_t codeOfFirstChar(std::string_view text);
  // Upper-case hexadecimal without leading zeros: 0 gives "0", 255 gives "FF"; 14 "Out of string
  // space" when no storage can be had.
  static std::string hexText(std::uint32_t value);
};

}  // namespace tindre
