#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tindre {

// Where a value was typed. The editor's value prompt reads a number as line entry reads one; the
// command line reads the same forms and may take forms of its own besides.
enum class ValueSource { Prompt, CommandLine };

// Why a typed value makes no byte.
struct ValueRefusal {
  enum class Kind { Empty, RedoFromStart, Error };
  Kind kind = Kind::Error;
  std::uint16_t code = 0;  // the run-time error that refused it, for Kind::Error
  friend bool operator==(const ValueRefusal&, const ValueRefusal&) = default;
};

using TypedByte = std::variant<std::uint8_t, ValueRefusal>;

// Typed value to byte, in one place: scan, round, range. The editor scans through line entry,
// which asks again where this refuses, and then takes the last two steps one call each, so that
// the fatal report tells the rounding from the byte's range.
class TypedValue {
 public:
  // Round: to the nearest integer, ties to even; raises 6 "Overflow" beyond 16 bits.
  static std::int16_t rounded(float value);
  // Range: the one-character text of a code 0..255; raises 5 "Illegal function call" otherwise.
  static std::string byteText(std::int16_t code);
  // All three steps over a whole typed text, as a value prompt would take it.
  static TypedByte byteOf(std::string_view typed, ValueSource source);
};

}  // namespace tindre
