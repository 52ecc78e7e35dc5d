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

// The focused bar set to a number it shows (clamped to its range), set at one of its 32 cells,
// or moved by steps. On the bars of hue, saturation and lightness each is the nearest 15-bit
// colour, and a step never leaves the colour as it was while one lies that way.
void setFocusedBar(PickerState& state, int number);
void setFocusedBarCell(PickerState& state, int cell);
void nudgeFocusedBar(PickerState& state, int by);
// The focused colour's bars switched between R/G/B and H/S/L.
void switchFocusedBars(PickerState& state);
// The focused colour set to a 15-bit colour; its bit 15, which no colour form sets, is kept.
void setFocusedColour(PickerState& state, std::uint16_t colour);
void copyFocusedColour(PickerState& state);
void pasteOntoFocusedColour(PickerState& state);
void swapNormalAndShiny(PickerState& state);

// What the session reports back after a write of state.edited: the record as the file holds it
// now, read back, whether the write went through or not. What was edited stays.
PickerState written(PickerState state, const RecordBytes& inFile);

}  // namespace tindre::picker
