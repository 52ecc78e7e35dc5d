#pragma once

#include <optional>

#include "picker/picker_input.h"
#include "picker/picker_state.h"

namespace tindre::picker {

// The entries that span several keys: a bar's value in digits, taken by Enter, by another key or
// by a pause; a colour after '#' in six hex digits; and a colour pasted whole.

// A digit typed at the focused bar.
void typeDigit(PickerState& state, int digit, Clock::time_point now, Request& request);
// The digits typed so far set the focused bar.
void takeDigits(PickerState& state);
// When a Pause must be fed if nothing is typed before: typed digits are taken after digitPause.
std::optional<Clock::time_point> deadline(const PickerState& state);

// A key while the '#' entry is open.
void typeHex(PickerState& state, const platform::Key& key, Request& request);

// A paste decides nothing: a colour in any form the command line takes sets the focused colour as
// if typed (what was being typed gives way to it); anything else is dropped with one beep.
void takePaste(PickerState& state, const Paste& paste, Request& request);

}  // namespace tindre::picker
