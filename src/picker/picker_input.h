#pragma once

#include <optional>
#include <string>
#include <variant>

#include "picker/picker_state.h"
#include "platform/key_source.h"

namespace tindre::picker {

// A key as the picker reads it: the PC pair, and whether Shift was held where the terminal says
// so (Shift+Left gives the same pair as Left).
struct KeyPress {
  platform::Key key;
  bool shift = false;
};
// The pointer on a bar: a click at the cell under it (0..31), or the wheel by a step up or down.
struct BarClick {
  int bar = 0;
  int cell = 0;
};
struct BarWheel {
  int bar = 0;
  int delta = 0;
};
// The clock has reached the state's deadline with nothing typed.
struct Pause {};
// A bracketed paste, whole: its characters as code page 437 codes, each line end as '\n', and a
// key that is no character as a 0.
struct Paste {
  std::string text;
};

using PickerInput = std::variant<KeyPress, BarClick, BarWheel, Pause, Paste>;

// What the step asks of whoever owns the file and the terminal; the state itself never does I/O.
struct Request {
  bool write = false;            // write `edited` (all eight bytes), then report it back
  std::optional<Leaving> leave;  // then (after a write, only if it succeeded) go this way
  bool bell = false;
  std::optional<std::string> clipboard;  // put this text on the system clipboard
  friend bool operator==(const Request&, const Request&) = default;
};

}  // namespace tindre::picker
