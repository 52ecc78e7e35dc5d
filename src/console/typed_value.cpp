// Typed value to byte: the one rule the editor, the command line and the preview share.
#include "console/typed_value.h"

#include "console/entry_scanner.h"
#include "runtime/run_time_error.h"
#include "runtime/value_conversions.h"
#include "text/hex_forms.h"

namespace tindre {
namespace {

bool isBlank(std::string_view typed) {
  return typed.find_first_not_of(' ') == std::string_view::npos;
}

// The forms only the command line takes (or refuses) come first; nothing when the text is left
// to the prompt's reading.
std::optional<TypedByte> commandLineForm(std::string_view typed) {
  // At a prompt an empty line reads as 0; an empty argument is more likely a slip.
  if (isBlank(typed)) return ValueRefusal{ValueRefusal::Kind::Empty};
  // "0xBB" and "$BB", refused in the words a decimal value would be: malformed, or no byte.
  const std::size_t first = typed.find_first_not_of(' ');
  const std::string_view text = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
  if (!text::HexForms::looksLikeHex(text)) return std::nullopt;
  const auto value = text::HexForms::valueOf(text);
  if (!value) return ValueRefusal{ValueRefusal::Kind::RedoFromStart};
  if (*value > 0xFF) return ValueRefusal{ValueRefusal::Kind::Error, error::IllegalFunctionCall};
  return static_cast<std::uint8_t>(*value);
}

// The prompt's reading: one number with blanks around it, nothing else on the line.
TypedByte promptForm(std::string_view typed) {
  try {
    const ScannedNumber number = EntryScanner::scanNumber(typed, 0, ItemKind::Single);
    if (EntryScanner::skipBlanks(typed, number.next) != typed.size()) {
      return ValueRefusal{ValueRefusal::Kind::RedoFromStart};
    }
    const std::string text =
        TypedValue::byteText(TypedValue::rounded(std::get<float>(number.value)));
    return static_cast<std::uint8_t>(text.front());
  } catch (const RunTimeError& refusal) {
    return ValueRefusal{ValueRefusal::Kind::Error, refusal.code()};
  }
}

}  // namespace

std::int16_t TypedValue::rounded(float value) {
  return ValueConversions::roundToInteger(value);
}

std::string TypedValue::byteText(std::int16_t code) {
  return ValueConversions::charFromCode(code);
}

TypedByte TypedValue::byteOf(std::string_view typed, ValueSource source) {
  if (source == ValueSource::CommandLine) {
    if (auto byte = commandLineForm(typed)) return *byte;
  }
  return promptForm(typed);
}

}  // namespace tindre
