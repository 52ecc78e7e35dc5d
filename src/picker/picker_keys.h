#pragma once

#include "picker/picker_input.h"
#include "picker/picker_state.h"

namespace tindre::picker {

// The keys' names as the picker reads them.
bool isExtended(const platform::Key& key, std::uint8_t scanCode);
bool isCharacter(const platform::Key& key, char c);
bool isEsc(const platform::Key& key);
bool isEnter(const platform::Key& key);
bool isBackspace(const platform::Key& key);

// A key of the picker proper, with no entry in progress and no question standing.
void command(PickerState& state, const KeyPress& press, Request& request);
// A key while the question stands: write, discard or stay.
void answer(PickerState& state, const platform::Key& key, Request& request);

}  // namespace tindre::picker
