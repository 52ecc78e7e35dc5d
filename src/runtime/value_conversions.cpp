// The conversions between numbers, bytes and the texts the editor shows.
#include "runtime/value_conversions.h"

#include <array>
#include <cmath>
#include <new>

#include "runtime/run_time_error.h"

namespace tindre {
namespace {

constexpr std::array<char, 16> hexDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// Ties go to the even neighbour whatever rounding mode the processor is in. The distance to the
// floor is exact (a double's fraction needs no more bits than the double), so a tie is seen as
// one; std::round is not used, as some C libraries add 0.5 and floor, which takes 0.49999997 to 1.
double roundHalfEven(double x) {
  const double below = std::floor(x);
  const double fraction = x - below;
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1.0;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

std::string newText(std::string_view bytes) {
  try {
    return std::string(bytes);
  } catch (const std::bad_alloc&) {
    RunTimeError::raise(error::OutOfStringSpace);
  }
}

}  // namespace

std::int16_t ValueConversions::roundToInteger(float x) {
  return roundDoubleToInteger(static_cast<double>(x));  // a float widens exactly
}

std::int16_t ValueConversions::roundDoubleToInteger(double x) {
  // Tested before any comparison, which would signal on NaN.
  if (!std::isfinite(x)) RunTimeError::raise(error::Overflow);
  const double rounded = roundHalfEven(x);
  if (rounded < -32768.0 || rounded > 32767.0) RunTimeError::raise(error::Overflow);
  return static_cast<std::int16_t>(rounded);  // -0.0 converts to plain 0
}

std::string ValueConversions::charFromCode(std::int16_t code) {
  const auto unsignedCode = static_cast<std::uint16_t>(code);
  if (unsignedCode > 255) RunTimeError::raise(error::IllegalFunctionCall);
  const char byte = static_cast<char>(static_cast<unsigned char>(unsignedCode));
  return newText(std::string_view(&byte, 1));
}

std::int16_t ValueConversions::codeOfFirstChar(std::string_view text) {
  if (text.empty()) RunTimeError::raise(error::IllegalFunctionCall);
  return static_cast<unsigned char>(text.front());
}

std::string ValueConversions::hexText(std::uint32_t value) {
  std::array<char, 8> digits{};
  std::size_t first = digits.size();
  do {
    digits[--first] = hexDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  return newText(std::string_view(digits.data() + first, digits.size() - first));
}

}  // namespace tindre
