// The picker's keys: what each one does when no entry is in progress, and the question's answers.
#include "picker/picker_keys.h"

#include "picker/picker_edits.h"

namespace tindre::picker {
namespace {

using platform::Key;
namespace scan = platform::scan;

constexpr int bigStep = 4;
// Ctrl with a letter gives the letter's place in the alphabet: Y is the 25th, Z the 26th.
constexpr char ctrlY = 25, ctrlZ = 26;

void moveFocus(PickerState& state, int by) {
  // C++'s % keeps the sign of the dividend, so barCount is added before the second %. With twelve
  // bars, going up from bar 0 gives -1, then 11, the last bar.
  state.focus = ((state.focus + by) % barCount + barCount) % barCount;
}

// Leaving asks first while changes are not written.
void leave(PickerState& state, Leaving way, Request& request) {
  // With a question set, the request stays without a way out; answer() fills it in at a later key.
  if (state.unsaved())
    state.question = way;
  else
    request.leave = way;
}

}  // namespace

// The character must be 0 as well, or a typed character that shares the scan code would match.
bool isExtended(const Key& key, std::uint8_t scanCode) {
  return key.character == 0 && key.scan == scanCode;
}
// The cast lets codes above 127 compare equal where char is signed. A c of 0 is refused because
// extended keys carry character 0 and would match it.
bool isCharacter(const Key& key, char c) {
  return key.character == static_cast<std::uint8_t>(c) && c != 0;
}
bool isEsc(const Key& key) {
  return key == platform::keys::Esc;
}
bool isEnter(const Key& key) {
  return key.character == platform::control::Enter;
}
bool isBackspace(const Key& key) {
  return key.character == platform::control::Backspace;
}

// Needs a standing question, which is dereferenced unchecked. The way is copied out first because
// the reset destroys it.
void answer(PickerState& state, const Key& key, Request& request) {
  const Leaving way = *state.question;
  if (isCharacter(key, 'w') || isEnter(key)) {
    state.question.reset();
    // Both are asked for at once: the session goes this way only if the write succeeds, and
    // otherwise stays in the picker with the question already closed.
    request.write = true;
    request.leave = way;
  } else if (isCharacter(key, 'd')) {
    state.question.reset();
    request.leave = way;
  } else if (isCharacter(key, 's') || isEsc(key)) {
    state.question.reset();
  } else {
    // The question stands until one of its own keys is typed.
    request.bell = true;
  }
}

void command(PickerState& state, const KeyPress& press, Request& request) {
  const Key& key = press.key;
  // Shift only changes the plain arrows; the Ctrl arrows and the page keys take the big step with
  // or without it.
  const int stepSize = press.shift ? bigStep : 1;
  if (isExtended(key, scan::Up) || isExtended(key, scan::ShiftTab)) {
    moveFocus(state, -1);
  } else if (isExtended(key, scan::Down) || key == platform::keys::Tab) {
    moveFocus(state, 1);
  } else if (isExtended(key, scan::Left)) {
    nudgeFocusedBar(state, -stepSize);
  } else if (isExtended(key, scan::Right)) {
    nudgeFocusedBar(state, stepSize);
  } else if (isExtended(key, scan::CtrlLeft) || isExtended(key, scan::PgDn)) {
    nudgeFocusedBar(state, -bigStep);
  } else if (isExtended(key, scan::CtrlRight) || isExtended(key, scan::PgUp)) {
    nudgeFocusedBar(state, bigStep);
  } else if (isExtended(key, scan::Home)) {
    setFocusedBar(state, 0);
  } else if (isExtended(key, scan::End)) {
    // The end depends on how the focused colour's bars are switched, so it is asked for rather
    // than taken as 31.
    setFocusedBar(state, barMaximum(state, state.focus));
  } else if (isCharacter(key, '#')) {
    state.hexEntry.emplace();
  } else if (isCharacter(key, 'c')) {
    copyFocusedColour(state);
  } else if (isCharacter(key, 'y')) {
    // The text is that of the edited colour, written or not. The session does the copying and puts
    // the outcome on the notice row.
    request.clipboard =
        ColourFormat::hexText(ColourFormat::rgbOf(colourValue(state.edited, colourOfBar(state.focus))));
  } else if (isCharacter(key, 'v')) {
    pasteOntoFocusedColour(state);
  } else if (isCharacter(key, 'h')) {
    switchFocusedBars(state);
  } else if (isCharacter(key, 'x')) {
    swapNormalAndShiny(state);
  } else if (isCharacter(key, 'u') || isCharacter(key, ctrlZ)) {
    undoOnce(state);
  } else if (isCharacter(key, 'U') || isCharacter(key, ctrlY)) {
    redoOnce(state);
  } else if (isCharacter(key, 'w') || isEnter(key)) {
    request.write = true;
  } else if (isCharacter(key, 'n')) {
    leave(state, Leaving::NextCreature, request);
  } else if (isCharacter(key, 'p')) {
    leave(state, Leaving::PreviousCreature, request);
  } else if (isCharacter(key, 'q') || isEsc(key)) {
    leave(state, Leaving::Quit, request);
  } else if (isCharacter(key, '?') || isExtended(key, scan::F1)) {
    state.helpShown = true;
  } else {
    request.bell = true;
  }
}

}  // namespace tindre::picker
