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
constexpr std::string_view outOfRange = "a bar takes 0 to 31";

}  // namespace

void takeDigits(PickerState& state) {
  if (state.typedDigits.empty()) return;
  const int value = std::stoi(state.typedDigits);
  state.typedDigits.clear();
  setFocusedBar(state, value);
}

void typeDigit(PickerState& state, int digit, Clock::time_point now, Request& request) {
  const int value = (state.typedDigits.empty() ? 0 : std::stoi(state.typedDigits)) * 10 + digit;
  if (value > channelMaximum) {
    state.typedDigits.clear();
    state.notice = outOfRange;
    request.bell = true;
    return;
  }
  state.typedDigits += static_cast<char>('0' + digit);
  state.digitsTypedAt = now;
  // No further digit could keep it in range: nothing to wait for.
  if (value * 10 > channelMaximum) takeDigits(state);
}

std::optional<Clock::time_point> deadline(const PickerState& state) {
  if (state.typedDigits.empty()) return std::nullopt;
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

}  // namespace tindre::picker
