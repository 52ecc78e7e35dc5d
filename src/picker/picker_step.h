#pragma once

#include "picker/picker_input.h"
#include "picker/picker_state.h"

namespace tindre::picker {

struct Step {
  PickerState state;
  Request request;
};

// One input against the state at a time: the picker's whole behaviour between the terminal and
// the file. Pure, with the time as a plain value: tested by table, no terminal.
Step step(PickerState state, const PickerInput& input, Clock::time_point now);

}  // namespace tindre::picker
