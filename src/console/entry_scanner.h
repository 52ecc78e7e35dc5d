#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tindre {

enum class ItemKind { Text, Integer16, Single };

struct ScannedText {
  std::string value;
  std::size_t next = 0;  // the position after the item
};

struct ScannedNumber {
  std::variant<std::int16_t, float> value;
  std::size_t next = 0;  // the position after the item, its suffix and the blanks after it
};

// A number item as read, before it is converted to the asked kind.
struct ScannedValue {
  double value = 0.0;
  std::size_t next = 0;  // as in ScannedNumber
};

// Reads one item of a typed line (at most 255 bytes) from a position; knows nothing of screens.
class EntryScanner {
 public:
  static ScannedText scanText(std::string_view line, std::size_t position);
  // kind is Integer16 or Single; raises 6 "Overflow" or 13 "Type mismatch".
  // Integer16 gives a std::int16_t, any other kind a float.
  static ScannedNumber scanNumber(std::string_view line, std::size_t position, ItemKind kind);
  // The number's double-precision value with its suffix checked; raises 6 when the decimal value is
  // too large for a double, 13 when the suffix does not fit the number.
  static ScannedValue scanValue(std::string_view line, std::size_t position);
  // The first position from `position` on that holds no blank (the line's size at its end).
  static std::size_t skipBlanks(std::string_view line, std::size_t position);
};

}  // namespace tindre
