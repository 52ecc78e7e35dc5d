// The picker's changes to the record: the bars, the colours and the history of both.
#include "picker/picker_edits.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "picker/picker_hsl.h"

namespace tindre::picker {
namespace {

constexpr std::uint16_t bit15 = 0x8000;
constexpr std::string_view nothingCopied = "nothing copied yet (c copies)";
constexpr std::string_view nothingToUndo = "nothing to undo";
constexpr std::string_view nothingToRedo = "nothing to redo";

// The value as stored, bit 15 included; setFocusedColour puts that bit back after the H/S/L
// conversions drop it.
std::uint16_t focusedColour(const PickerState& state) {
  return colourValue(state.edited, colourOfBar(state.focus));
}
HslPart focusedPart(const PickerState& state) {
  return static_cast<HslPart>(channelOfBar(state.focus));
}

}  // namespace

// A new change clears redo, because the undone records no longer follow from the one now edited.
void change(PickerState& state, const RecordBytes& bytes) {
  if (bytes == state.edited) return;
  state.undo.push_back(state.edited);
  state.redo.clear();
  state.edited = bytes;
}

void undoOnce(PickerState& state) {
  if (state.undo.empty()) {
    state.notice = nothingToUndo;
    return;
  }
  // Does not go through change, which would clear redo. With A and B in undo and C edited, B
  // becomes the edited record and C goes to redo; the entry is popped after its value has been
  // taken.
  state.redo.push_back(std::exchange(state.edited, state.undo.back()));
  state.undo.pop_back();
}

void redoOnce(PickerState& state) {
  if (state.redo.empty()) {
    state.notice = nothingToRedo;
    return;
  }
  state.undo.push_back(std::exchange(state.edited, state.redo.back()));
  state.redo.pop_back();
}

void setFocusedBar(PickerState& state, int number) {
  if (!isHslBar(state, state.focus)) {
    change(state, withBarValue(state.edited, state.focus, number));
    return;
  }
  // Clamped first because withHslNumber takes a hue modulo 360: 400 would otherwise land on 40
  // instead of the end of the bar.
  const int clamped = std::clamp(number, 0, barMaximum(state, state.focus));
  setFocusedColour(state, withHslNumber(focusedColour(state), focusedPart(state), clamped));
}

void setFocusedBarCell(PickerState& state, int cell) {
  const int maximum = barMaximum(state, state.focus);
  // Scales the cell to the bar's range, rounded to the nearest number: with 31 as channelMaximum
  // and a bar up to 100, cell 16 gives (1600 + 15) / 31 = 52.
  setFocusedBar(state, (cell * maximum + channelMaximum / 2) / channelMaximum);
}

void nudgeFocusedBar(PickerState& state, int by) {
  if (!isHslBar(state, state.focus)) {
    change(state, withBarValue(state.edited, state.focus, barValue(state.edited, state.focus) + by));
    return;
  }
  std::uint16_t colour = focusedColour(state);
  // Each step starts from the colour the last one found, and the steps are gathered in a local, so
  // the whole nudge is one entry for undo. At the end of a bar hslStep returns the same colour and
  // further steps change nothing.
  for (int i = 0; i < std::abs(by); ++i) colour = hslStep(colour, focusedPart(state), by > 0 ? 1 : -1);
  setFocusedColour(state, colour);
}

// Changes the view of this one colour; the record's bytes and the history are untouched, so undo
// does not switch the bars back.
void switchFocusedBars(PickerState& state) {
  bool& hsl = state.hslBars[static_cast<std::size_t>(colourOfBar(state.focus))];
  hsl = !hsl;
}

void setFocusedColour(PickerState& state, std::uint16_t colour) {
  const int slot = colourOfBar(state.focus);
  // With 0xFFFF stored, setting 0x001F gives 0x801F.
  const std::uint16_t kept = colourValue(state.edited, slot) & bit15;
  change(state, withColourValue(state.edited, slot,
                                static_cast<std::uint16_t>((colour & ~bit15) | kept)));
}

// Copies all 16 bits, and the paste writes them all, so unlike setFocusedColour a paste also
// replaces bit 15 of the colour it lands on.
void copyFocusedColour(PickerState& state) {
  state.copied = colourValue(state.edited, colourOfBar(state.focus));
}

void pasteOntoFocusedColour(PickerState& state) {
  if (state.copied)
    change(state, withColourValue(state.edited, colourOfBar(state.focus), *state.copied));
  else
    state.notice = nothingCopied;
}

void swapNormalAndShiny(PickerState& state) {
  RecordBytes swapped = state.edited;
  // Bytes 4 to 7 move to the front and 0 to 3 behind them, so a second swap restores the record.
  std::rotate(swapped.begin(), swapped.begin() + 4, swapped.end());
  change(state, swapped);
}

PickerState written(PickerState state, const RecordBytes& inFile) {
  state.file = inFile;
  return state;
}

}  // namespace tindre::picker
