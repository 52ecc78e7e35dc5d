// The picker's entries: digits at a bar and their pause, six hex digits after '#'.
#include "picker/picker_entry.h"

#include <string>
#include <string_view>

#include "palette/colour_forms.h"
#include "picker/picker_edits.h"
#include "picker/picker_keys.h"

namespace tindre::picker {
namespace {

constexpr std::string_view hexDigitChars = "0123456789abcdefABCDEF";

constexpr std::string_view blanks = " \t\n";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The forms that give the 16-bit value as stored, bit 15 included, rather than a colour.
bool namesTheStoredValue(std::string_view form) {
  return form.starts_with("0x") || form.starts_with("0X") || form.starts_with('$');
}

}  // namespace

void takeDigits(PickerState& state) {
  if (state.typedDigits.empty()) return;
  const int value = std::stoi(state.typedDigits);
  state.typedDigits.clear();
  setFocusedBar(state, value);
}

void typeDigit(PickerState& state, int digit, Clock::time_point now, Request& request) {
  const int value = (state.typedDigits.empty() ? 0 : std::stoi(state.typedDigits)) * 10 + digit;
  const int maximum = barMaximum(state, state.focus);
  if (value > maximum) {
    state.typedDigits.clear();
    state.notice = "a bar takes 0 to " + std::to_string(maximum);
    request.bell = true;
    return;
  }
  state.typedDigits += static_cast<char>('0' + digit);
  state.digitsTypedAt = now;
  // No further digit could keep it in range: nothing to wait for.
  if (value * 10 > maximum) takeDigits(state);
}

std::optional<Clock::time_point> deadline(const PickerState& state) {
  // Behind the small terminal's notice the digits wait to be seen taken.
  if (state.typedDigits.empty() || state.screenTooSmall) return std::nullopt;
  return state.digitsTypedAt + digitPause;
}

void typeHex(PickerState& state, const platform::Key& key, Request& request) {
  std::string& digits = *state.hexEntry;
  if (isEsc(key)) {
    state.hexEntry.reset();
  } else if (isBackspace(key)) {
    if (digits.empty())
      state.hexEntry.reset();
    else
      digits.pop_back();
  } else if (key.character != 0 &&
             hexDigitChars.find(static_cast<char>(key.character)) != std::string_view::npos) {
    digits += static_cast<char>(key.character);
    if (digits.size() < hexDigits) return;
    // The colour forms' own reading of #RRGGBB, so the picker rounds as --rgb does.
    const auto typed = ColourForms::read("#" + digits);
    state.hexEntry.reset();
    const auto* colour = std::get_if<TypedColour>(&typed);
    if (colour && colour->value) setFocusedColour(state, *colour->value);
  } else {
    request.bell = true;  // the entry stays: only hex digits, Backspace and Esc act in it
  }
}

void takePaste(PickerState& state, const Paste& paste, Request& request) {
  const std::string_view form = trimmed(paste.text);
  // A line end inside is two lines, not one colour.
  const auto typed = form.find('\n') == std::string_view::npos
                         ? ColourForms::read(form)
                         : std::variant<TypedColour, std::string>(std::string());
  const auto* colour = std::get_if<TypedColour>(&typed);
  if (!colour || !colour->value) {
    request.bell = true;
    return;
  }
  state.typedDigits.clear();
  state.hexEntry.reset();
  if (namesTheStoredValue(form))
    change(state, withColourValue(state.edited, colourOfBar(state.focus), *colour->value));
  else
    setFocusedColour(state, *colour->value);
  if (colour->note) state.notice = *colour->note;
}

}  // namespace tindre::picker
