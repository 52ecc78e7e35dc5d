// The picker's changes to the record: the bars, the colours and the history of both.
#include "picker/picker_edits.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace tindre::picker {
namespace {

constexpr std::uint16_t bit15 = 0x8000;
constexpr std::string_view nothingCopied = "nothing copied yet (c copies)";
constexpr std::string_view nothingToUndo = "nothing to undo";
constexpr std::string_view nothingToRedo = "nothing to redo";

}  // namespace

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

void setFocusedBar(PickerState& state, int value) {
  change(state, withBarValue(state.edited, state.focus, value));
}

void nudgeFocusedBar(PickerState& state, int by) {
  setFocusedBar(state, barValue(state.edited, state.focus) + by);
}

void setFocusedColour(PickerState& state, std::uint16_t colour) {
  const int slot = colourOfBar(state.focus);
  const std::uint16_t kept = colourValue(state.edited, slot) & bit15;
  change(state, withColourValue(state.edited, slot,
                                static_cast<std::uint16_t>((colour & ~bit15) | kept)));
}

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
  std::rotate(swapped.begin(), swapped.begin() + 4, swapped.end());
  change(state, swapped);
}

PickerState written(PickerState state, const RecordBytes& inFile) {
  state.file = inFile;
  return state;
}

}  // namespace tindre::picker
