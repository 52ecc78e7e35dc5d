#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/key_source.h"

namespace tindre {

// What a key does in the line editor.
enum class EditVerb {
  Type,           // a character into the pending group
  Nothing,        // a key the editor does not know: no sound, the pending group stays pending
  Ignore,         // a key the editor knows and ignores (function keys, line feed)
  Beep,           // refused with a beep
  Finish,         // Enter: the line is taken
  DeleteLeft,     // Backspace
  DeleteUnder,    // Del
  CursorLeft,     // Left
  CursorRight,    // Right; a blank at the end of the line
  LineStart,      // Home
  LineEnd,        // End
  WordLeft,       // Ctrl+Left
  WordRight,      // Ctrl+Right
  EraseToEnd,     // Ctrl+End
  EraseLine,      // Esc
  ToggleInsert,   // Ins
  Tab,            // blanks to the next tab stop of the typed line
  ToggleKeyLine,  // Ctrl+T: the function-key line on the bottom row
  Break,          // Ctrl+C, Ctrl+Break
};

struct KeyMeaning {
  EditVerb verb = EditVerb::Nothing;
  bool insertOff = false;  // the key switches insert mode off before it acts
  friend bool operator==(const KeyMeaning&, const KeyMeaning&) = default;
};

// The meaning of a key as the keyboard delivers it: character keys by their code, keys with
// character code 0 by their scan code.
KeyMeaning meaningOfKey(platform::Key key);
// The meaning of a byte of a redirected standard input: that of the key with this code. A zero
// byte is typed, since no key yields character code 0 without a scan code.
KeyMeaning meaningOfByte(std::uint8_t byte);

// The state of one line being edited: the line, the insertion point, the mode and the characters
// typed but not yet put in. Knows nothing of screens or keys.
class LineEditor {
 public:
  static constexpr std::size_t maxLength = 255;
  static constexpr std::size_t maxGroup = 16;

  const std::string& line() const { return line_; }
  std::size_t cursor() const { return cursor_; }
  bool insertMode() const { return insert_; }
  bool hasPending() const { return !pending_.empty(); }

  // Adds a typed character to the pending group; true when the group is full and must be put in.
  bool gather(std::uint8_t code);
  // Puts the pending group in at the cursor; false when it would make the line too long, in which
  // case the group is dropped and the line stays as it was.
  bool putInPending();
  // Puts a group in at the cursor, inserting or overwriting as the mode is; false when refused.
  bool putIn(std::string_view group);

  void switchInsertOff() { insert_ = false; }
  void toggleInsert() { insert_ = !insert_; }
  void deleteLeft();
  void deleteUnder();
  void cursorLeft();
  // One place right; at the end of the line a blank is typed instead.
  void cursorRight();
  void lineStart() { cursor_ = 0; }
  void lineEnd() { cursor_ = line_.size(); }
  void wordLeft();
  void wordRight();
  void eraseToEnd() { line_.erase(cursor_); }
  void eraseLine();
  // Blanks up to the next multiple of 8 counted from the start of the line; false when refused.
  bool tab();

 private:
  std::string line_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  std::string pending_;
};

}  // namespace tindre
