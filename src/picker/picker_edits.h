#pragma once

#include <cstdint>

#include "picker/picker_state.h"

namespace tindre::picker {

// The changes to the record as it would be written, each one a step of the history.

// Replaces the edited record, keeping the one it replaces for undo; a change that changes nothing
// is no step of the history.
void change(PickerState& state, const RecordBytes& bytes);
void undoOnce(PickerState& state);
void redoOnce(PickerState& state);

// The focused bar set (clamped to 0..31), or moved by a step.
void setFocusedBar(PickerState& state, int value);
void nudgeFocusedBar(PickerState& state, int by);
// The focused colour set to a 15-bit colour; its bit 15, which no colour form sets, is kept.
void setFocusedColour(PickerState& state, std::uint16_t colour);
void copyFocusedColour(PickerState& state);
void pasteOntoFocusedColour(PickerState& state);
void swapNormalAndShiny(PickerState& state);

// What the session reports back after a write of state.edited: the record as the file holds it
// now, read back, whether the write went through or not. What was edited stays.
PickerState written(PickerState state, const RecordBytes& inFile);

}  // namespace tindre::picker
