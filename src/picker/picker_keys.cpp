// The picker's keys: each input against the state, as one pure step.
#include "picker/picker_keys.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "palette/colour_forms.h"

namespace tindre::picker {
namespace {

using platform::Key;
namespace scan = platform::scan;

constexpr int bigStep = 4;
constexpr char ctrlY = 25, ctrlZ = 26;
constexpr std::string_view hexDigitChars = "0123456789abcdefABCDEF";

constexpr std::string_view outOfRange = "a bar takes 0 to 31";
constexpr std::string_view nothingCopied = "nothing copied yet (c copies)";
constexpr std::string_view nothingToUndo = "nothing to undo";
constexpr std::string_view nothingToRedo = "nothing to redo";

// An extended key has character 0 and is told by its scan code alone; without the character test,
// a key that types a character could match by its scan code.
bool isExtended(const Key& key, std::uint8_t scanCode) {
  return key.character == 0 && key.scan == scanCode;
}
// Extended keys have character 0, so c == 0 must match nothing.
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
std::optional<int> digitOf(const Key& key) {
  if (key.character >= '0' && key.character <= '9') return key.character - '0';
  return std::nullopt;
}

// Replaces the edited record, keeping the one it replaces for undo; a change that changes
// nothing is no step of the history.
void change(PickerState& state, const RecordBytes& bytes) {
  // Edits by bar, hex entry, paste and swap come through here; undo and redo move records between
  // the stacks themselves, because this would clear the redo stack under them.
  if (bytes == state.edited) return;
  state.undo.push_back(state.edited);
  state.redo.clear();
  state.edited = bytes;
}

void setFocusedBar(PickerState& state, int value) {
  change(state, withBarValue(state.edited, state.focus, value));
}

void moveFocus(PickerState& state, int by) {
  // C++'s % keeps the sign of a negative sum, hence the added barCount: from bar 0, a step of -1
  // gives -1, then barCount - 1, the last bar.
  state.focus = ((state.focus + by) % barCount + barCount) % barCount;
}

// The digits typed so far set the focused bar.
void takeDigits(PickerState& state) {
  if (state.typedDigits.empty()) return;
  // typeDigit lets in only digits whose value is within the bar's range, so stoi cannot fail or
  // overflow here.
  const int value = std::stoi(state.typedDigits);
  state.typedDigits.clear();
  setFocusedBar(state, value);
}

void typeDigit(PickerState& state, int digit, Clock::time_point now, Request& request) {
  // The new digit is tried on the number before it is stored: with a maximum of 31, "3" then 2
  // makes 32, which drops the whole entry and leaves the bar as it was.
  const int value = (state.typedDigits.empty() ? 0 : std::stoi(state.typedDigits)) * 10 + digit;
  if (value > channelMaximum) {
    state.typedDigits.clear();
    state.notice = outOfRange;
    request.bell = true;
    return;
  }
  state.typedDigits += static_cast<char>('0' + digit);
  // Each accepted digit starts the pause afresh.
  state.digitsTypedAt = now;
  // No further digit could keep it in range: nothing to wait for.
  if (value * 10 > channelMaximum) takeDigits(state);
}

void typeHex(PickerState& state, const Key& key, Request& request) {
  // press comes here only while hexEntry holds a value. `digits` refers into it and must not be
  // used after a reset.
  std::string& digits = *state.hexEntry;
  if (isEsc(key)) {
    state.hexEntry.reset();
  } else if (isBackspace(key)) {
    // Backspace in an empty entry closes it, as Esc does.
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
    // Reset only after the text has been read, since this destroys the string behind `digits`.
    state.hexEntry.reset();
    const auto* colour = std::get_if<TypedColour>(&typed);
    // A text that yields no colour value closes the entry and leaves the record unchanged.
    if (!colour || !colour->value) return;
    const int slot = colourOfBar(state.focus);
    // The typed colour replaces the channels but not bit 15 of the stored value: 0x7FFF typed over
    // a colour with that bit set is stored as 0xFFFF.
    const std::uint16_t bit15 = colourValue(state.edited, slot) & 0x8000;
    change(state,
           withColourValue(state.edited, slot, static_cast<std::uint16_t>(*colour->value | bit15)));
  } else {
    request.bell = true;  // the entry stays: only hex digits, Backspace and Esc act in it
  }
}

void undoOnce(PickerState& state) {
  if (state.undo.empty()) {
    state.notice = nothingToUndo;
    return;
  }
  // The exchange puts the last undo record in `edited` and hands the replaced one to redo. The pop
  // must follow, as back() is copied from first.
  state.redo.push_back(std::exchange(state.edited, state.undo.back()));
  state.undo.pop_back();
}

void redoOnce(PickerState& state) {
  if (state.redo.empty()) {
    state.notice = nothingToRedo;
    return;
  }
  // The mirror of undoOnce: the record being left goes back on the undo stack, so the two can be
  // alternated without loss.
  state.undo.push_back(std::exchange(state.edited, state.redo.back()));
  state.redo.pop_back();
}

void swapNormalAndShiny(PickerState& state) {
  RecordBytes swapped = state.edited;
  // Bytes 0 to 3 are the normal colours and 4 to 7 the shiny ones, so rotating by 4 exchanges the
  // halves, and a second swap restores them. Equal halves leave no undo step.
  std::rotate(swapped.begin(), swapped.begin() + 4, swapped.end());
  change(state, swapped);
}

// Leaving asks first while changes are not written.
void leave(PickerState& state, Leaving way, Request& request) {
  if (state.unsaved())
    state.question = way;
  else
    request.leave = way;
}

void answer(PickerState& state, const Key& key, Request& request) {
  // Copied before any reset, because resetting the question destroys the way out it holds. press
  // calls this only while a question is open.
  const Leaving way = *state.question;
  if (isCharacter(key, 'w') || isEnter(key)) {
    state.question.reset();
    // Both wishes go out in one request; nothing is written here.
    request.write = true;
    request.leave = way;
  } else if (isCharacter(key, 'd')) {
    state.question.reset();
    request.leave = way;
  } else if (isCharacter(key, 's') || isEsc(key)) {
    // Staying closes the question only; the edits and their history remain.
    state.question.reset();
  } else {
    // The question stays open until one of its own keys answers it.
    request.bell = true;
  }
}

// A bar's value moved by a step; Shift makes the steps of 4.
void nudge(PickerState& state, int by) {
  setFocusedBar(state, barValue(state.edited, state.focus) + by);
}

// The keys of the picker proper, with no entry in progress.
void command(PickerState& state, const KeyPress& press, Request& request) {
  // Letters are matched by case: 'u' undoes and 'U' redoes. Digits do not arrive here, since press
  // takes them first.
  const Key& key = press.key;
  const int stepSize = press.shift ? bigStep : 1;
  if (isExtended(key, scan::Up) || isExtended(key, scan::ShiftTab)) {
    moveFocus(state, -1);
  } else if (isExtended(key, scan::Down) || key == platform::keys::Tab) {
    moveFocus(state, 1);
  } else if (isExtended(key, scan::Left)) {
    nudge(state, -stepSize);
  } else if (isExtended(key, scan::Right)) {
    nudge(state, stepSize);
  } else if (isExtended(key, scan::CtrlLeft) || isExtended(key, scan::PgDn)) {
    nudge(state, -bigStep);
  } else if (isExtended(key, scan::CtrlRight) || isExtended(key, scan::PgUp)) {
    nudge(state, bigStep);
  } else if (isExtended(key, scan::Home)) {
    setFocusedBar(state, 0);
  } else if (isExtended(key, scan::End)) {
    setFocusedBar(state, channelMaximum);
  } else if (isCharacter(key, '#')) {
    state.hexEntry.emplace();
  } else if (isCharacter(key, 'c')) {
    // The whole 16-bit value is copied, so pasting carries bit 15 along, unlike a typed hex
    // colour.
    state.copied = colourValue(state.edited, colourOfBar(state.focus));
  } else if (isCharacter(key, 'v')) {
    if (state.copied)
      change(state, withColourValue(state.edited, colourOfBar(state.focus), *state.copied));
    else
      state.notice = nothingCopied;
  } else if (isCharacter(key, 'x')) {
    swapNormalAndShiny(state);
  } else if (isCharacter(key, 'u') || isCharacter(key, ctrlZ)) {
    undoOnce(state);
  } else if (isCharacter(key, 'U') || isCharacter(key, ctrlY)) {
    redoOnce(state);
  } else if (isCharacter(key, 'w') || isEnter(key)) {
    // Only a request: `file` stays as it was until written() is applied to the state.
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

void press(PickerState& state, const KeyPress& press, Clock::time_point now, Request& request) {
  const Key& key = press.key;
  // The order of these tests decides who gets a key: help, then an open question, then the hex
  // entry, then digits, and last the commands. Esc therefore quits only when none of the others is
  // in progress.
  if (state.helpShown) {
    state.helpShown = false;  // the key that closes the help does nothing else
    return;
  }
  if (state.question) return answer(state, key, request);
  if (state.hexEntry) return typeHex(state, key, request);
  if (const std::optional<int> digit = digitOf(key)) return typeDigit(state, *digit, now, request);
  if (!state.typedDigits.empty()) {
    if (isEsc(key)) {
      state.typedDigits.clear();
      return;
    }
    if (isBackspace(key)) {
      state.typedDigits.pop_back();
      return;
    }
    // Pending digits are set before the key acts, so "2" followed by Right leaves the bar at 3, in
    // two undo steps.
    takeDigits(state);
    if (isEnter(key)) return;  // Enter only took them
  }
  command(state, press, request);
}

}  // namespace

// The state comes in by value and goes back changed; writing, leaving and the bell are only asked
// for in the request, for the caller to carry out.
Step step(PickerState state, const PickerInput& input, Clock::time_point now) {
  Request request;
  // A notice stays until the next thing the user does.
  if (!std::holds_alternative<Pause>(input)) state.notice.clear();
  if (const auto* key = std::get_if<KeyPress>(&input)) {
    press(state, *key, now, request);
  } else if (const auto* click = std::get_if<BarClick>(&input)) {
    // While a question is open the mouse does nothing, so the record cannot change under it.
    if (!state.question) {
      // A click gives a value of its own, so half-typed digits are dropped, not taken.
      state.typedDigits.clear();
      state.hexEntry.reset();
      state.helpShown = false;
      state.focus = click->bar;
      setFocusedBar(state, click->value);
    }
  } else if (const auto* wheel = std::get_if<BarWheel>(&input)) {
    if (!state.question) {
      // Must come before the focus moves, or the digits would land on the wheel's bar: with "2"
      // typed on bar 0 and the wheel over bar 5, bar 0 becomes 2 and bar 5 is nudged.
      takeDigits(state);
      state.hexEntry.reset();
      state.focus = wheel->bar;
      nudge(state, wheel->delta);
    }
  } else if (const std::optional<Clock::time_point> due = deadline(state); due && now >= *due) {
    // Reached by input that is no key, click or wheel, once the pause after the last digit is
    // over; before that the digits go on waiting.
    takeDigits(state);
  }
  return {std::move(state), request};
}

std::optional<Clock::time_point> deadline(const PickerState& state) {
  // No digits pending means there is no moment to wake up for.
  if (state.typedDigits.empty()) return std::nullopt;
  return state.digitsTypedAt + digitPause;
}

PickerState written(PickerState state) {
  // The history is kept, so an undo after a write still brings back the earlier record, which then
  // differs from `file`.
  state.file = state.edited;
  return state;
}

}  // namespace tindre::picker
