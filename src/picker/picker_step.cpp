// The picker's step: each input against the state, pure.
#include "picker/picker_step.h"

#include <utility>

#include "picker/picker_edits.h"
#include "picker/picker_entry.h"
#include "picker/picker_keys.h"

namespace tindre::picker {
namespace {

std::optional<int> digitOf(const platform::Key& key) {
  if (key.character >= '0' && key.character <= '9') return key.character - '0';
  return std::nullopt;
}

void press(PickerState& state, const KeyPress& press, Clock::time_point now, Request& request) {
  const platform::Key& key = press.key;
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
    takeDigits(state);
    if (isEnter(key)) return;  // Enter only took them
  }
  command(state, press, request);
}

// Behind the notice that the terminal is too small, only the way out acts (and the question it
// may ask, which the notice shows): nothing changes unseen.
void pressUnseen(PickerState& state, const KeyPress& press, Request& request) {
  const platform::Key& key = press.key;
  if (state.question) return answer(state, key, request);
  if (isCharacter(key, 'q') || isEsc(key)) {
    state.typedDigits.clear();
    state.hexEntry.reset();
    state.helpShown = false;
    return command(state, press, request);
  }
  request.bell = true;
}

void paste(PickerState& state, const Paste& pasted, Request& request) {
  if (state.helpShown) {
    state.helpShown = false;  // as a key: closing the help is all it does
    return;
  }
  if (state.question) {
    request.bell = true;  // a paste answers nothing
    return;
  }
  takePaste(state, pasted, request);
}

void click(PickerState& state, const BarClick& at) {
  if (state.question) return;
  state.typedDigits.clear();
  state.hexEntry.reset();
  state.helpShown = false;
  state.focus = at.bar;
  setFocusedBarCell(state, at.cell);
}

void wheel(PickerState& state, const BarWheel& turn) {
  if (state.question) return;
  takeDigits(state);
  state.hexEntry.reset();
  state.focus = turn.bar;
  nudgeFocusedBar(state, turn.delta);
}

}  // namespace

Step step(PickerState state, const PickerInput& input, Clock::time_point now) {
  Request request;
  // A notice stays until the next thing the user does.
  if (!std::holds_alternative<Pause>(input)) state.notice.clear();
  if (state.screenTooSmall) {
    if (const auto* key = std::get_if<KeyPress>(&input))
      pressUnseen(state, *key, request);
    else if (std::holds_alternative<Paste>(input))
      request.bell = true;
    return {std::move(state), request};  // the pointer and the clock change nothing unseen
  }
  if (const auto* key = std::get_if<KeyPress>(&input)) {
    press(state, *key, now, request);
  } else if (const auto* pasted = std::get_if<Paste>(&input)) {
    paste(state, *pasted, request);
  } else if (const auto* at = std::get_if<BarClick>(&input)) {
    click(state, *at);
  } else if (const auto* turn = std::get_if<BarWheel>(&input)) {
    wheel(state, *turn);
  } else if (const std::optional<Clock::time_point> due = deadline(state); due && now >= *due) {
    takeDigits(state);
  }
  return {std::move(state), request};
}

}  // namespace tindre::picker
