// The line editor's state and verbs, and the tables that give keys and bytes their meaning.
#include "console/line_editor.h"

#include <algorithm>
#include <array>

namespace tindre {
namespace {

enum class KeyGroup { Character, Extended };

// One row of the key table: the codes first..last of a group and what they do. Character keys
// not named here are typed; extended keys not named here do nothing.
struct KeyRow {
  KeyGroup group;
  std::uint8_t first;
  std::uint8_t last;
  EditVerb verb;
  bool insertOff;
};

namespace scan = platform::scan;
namespace control = platform::control;

constexpr KeyRow character(std::uint8_t c, EditVerb verb, bool insertOff) {
  return {KeyGroup::Character, c, c, verb, insertOff};
}
constexpr KeyRow extended(std::uint8_t s, EditVerb verb, bool insertOff) {
  return {KeyGroup::Extended, s, s, verb, insertOff};
}
constexpr KeyRow extended(std::uint8_t first, std::uint8_t last, EditVerb verb) {
  return {KeyGroup::Extended, first, last, verb, false};
}

constexpr bool Off = true;    // the key switches insert mode off before it acts
constexpr bool Kept = false;  // the key leaves insert mode as it is

constexpr std::array keyTable{
    character(control::Enter, EditVerb::Finish, Off),           // also Ctrl+M
    character(control::Backspace, EditVerb::DeleteLeft, Kept),  // also Ctrl+H
    extended(scan::Del, EditVerb::DeleteUnder, Kept),
    extended(scan::Left, EditVerb::CursorLeft, Off),
    character(control::CtrlRightBracket, EditVerb::CursorLeft, Off),
    extended(scan::Right, EditVerb::CursorRight, Off),
    character(control::CtrlBackslash, EditVerb::CursorRight, Off),
    extended(scan::Home, EditVerb::LineStart, Off),
    character(control::CtrlK, EditVerb::LineStart, Off),
    extended(scan::End, EditVerb::LineEnd, Off),
    character(control::CtrlN, EditVerb::LineEnd, Off),
    extended(scan::CtrlLeft, EditVerb::WordLeft, Off),
    character(control::CtrlB, EditVerb::WordLeft, Off),
    extended(scan::CtrlRight, EditVerb::WordRight, Off),
    character(control::CtrlF, EditVerb::WordRight, Off),
    extended(scan::CtrlEnd, EditVerb::EraseToEnd, Off),
    character(control::CtrlE, EditVerb::EraseToEnd, Off),
    character(control::Esc, EditVerb::EraseLine, Off),
    character(control::CtrlU, EditVerb::EraseLine, Off),
    extended(scan::Ins, EditVerb::ToggleInsert, Kept),
    character(control::CtrlR, EditVerb::ToggleInsert, Kept),
    character(control::Tab, EditVerb::Tab, Kept),  // also Ctrl+I
    character(control::CtrlT, EditVerb::ToggleKeyLine, Kept),
    character(control::LineFeed, EditVerb::Ignore, Off),  // also Ctrl+J
    character(control::CtrlC, EditVerb::Break, Kept),
    extended(platform::keys::CtrlBreak.scan, EditVerb::Break, Kept),
    extended(scan::F1, scan::F10, EditVerb::Ignore),
    extended(scan::F11, scan::F12, EditVerb::Ignore),
    extended(scan::Up, scan::PgUp, EditVerb::Beep),
    extended(scan::Down, scan::PgDn, EditVerb::Beep),
    extended(scan::CtrlPgDn, scan::CtrlHome, EditVerb::Beep),
    extended(scan::CtrlPgUp, EditVerb::Beep, Kept),
    extended(scan::ShiftTab, EditVerb::Beep, Kept),
    extended(scan::CtrlPrtSc, EditVerb::Beep, Kept),
    extended(scan::Ctrl2, EditVerb::Beep, Kept),
    extended(scan::AltQ, scan::AltP, EditVerb::Beep),
    extended(scan::AltA, scan::AltL, EditVerb::Beep),
    extended(scan::AltZ, scan::AltM, EditVerb::Beep),
    extended(scan::Alt1, scan::AltEquals, EditVerb::Beep),  // digits, minus, equals
    extended(scan::ShiftF1, scan::AltF10, EditVerb::Beep),  // F1..F10 with Shift, Ctrl or Alt
    extended(scan::ShiftF11, scan::AltF12, EditVerb::Beep),
    // A typed character the font cannot show: refused, like a group past the line's length.
    extended(scan::Unrepresentable, EditVerb::Beep, Kept),
    // The line ends of a paste are dropped, with one beep for them all.
    extended(scan::PastedLineEnd, EditVerb::Beep, Kept),
    character(control::CtrlG, EditVerb::Beep, Kept),
    character(control::CtrlL, EditVerb::Beep, Kept),
    character(control::CtrlCaret, EditVerb::Beep, Kept),
    character(control::CtrlUnderscore, EditVerb::Beep, Kept),
    character(platform::ignoredCharacter, EditVerb::Nothing, Kept),
};

// The table spread out by code, so that a key is one look-up.
struct Meanings {
  std::array<KeyMeaning, 256> character{};
  std::array<KeyMeaning, 256> extended{};
};

constexpr Meanings spreadKeyTable() {
  Meanings meanings;
  for (KeyMeaning& meaning : meanings.character) meaning = {EditVerb::Type, false};
  for (const KeyRow& row : keyTable) {
    auto& codes = row.group == KeyGroup::Character ? meanings.character : meanings.extended;
    for (int code = row.first; code <= row.last; ++code) codes[code] = {row.verb, row.insertOff};
  }
  return meanings;
}

constexpr Meanings meanings = spreadKeyTable();

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

KeyMeaning meaningOfKey(platform::Key key) {
  return key.character != 0 ? meanings.character[key.character] : meanings.extended[key.scan];
}

KeyMeaning meaningOfByte(std::uint8_t byte) {
  return byte == 0 ? KeyMeaning{EditVerb::Type, false} : meanings.character[byte];
}

bool LineEditor::gather(std::uint8_t code) {
  pending_.push_back(static_cast<char>(code));
  return pending_.size() >= maxGroup;
}

bool LineEditor::putInPending() {
  const bool accepted = putIn(pending_);
  pending_.clear();
  return accepted;
}

bool LineEditor::putIn(std::string_view group) {
  if (group.empty()) return true;
  const std::size_t length =
      insert_ ? line_.size() + group.size() : std::max(line_.size(), cursor_ + group.size());
  if (length > maxLength) return false;
  if (insert_) {
    line_.insert(cursor_, group);
  } else {
    line_.replace(cursor_, std::min(group.size(), line_.size() - cursor_), group);
  }
  cursor_ += group.size();
  return true;
}

void LineEditor::deleteLeft() {
  if (cursor_ > 0) {
    line_.erase(--cursor_, 1);
  } else if (!line_.empty()) {
    line_.erase(0, 1);  // at the start the character under the cursor goes
  }
}

void LineEditor::deleteUnder() {
  if (cursor_ < line_.size()) line_.erase(cursor_, 1);
}

void LineEditor::cursorLeft() {
  if (cursor_ > 0) --cursor_;
}

void LineEditor::cursorRight() {
  if (cursor_ < line_.size()) {
    ++cursor_;
  } else {
    gather(' ');
  }
}

void LineEditor::wordLeft() {
  while (cursor_ > 0 && !isWordCharacter(line_[cursor_ - 1])) --cursor_;
  while (cursor_ > 0 && isWordCharacter(line_[cursor_ - 1])) --cursor_;
}

void LineEditor::wordRight() {
  while (cursor_ < line_.size() && isWordCharacter(line_[cursor_])) ++cursor_;
  while (cursor_ < line_.size() && !isWordCharacter(line_[cursor_])) ++cursor_;
}

void LineEditor::eraseLine() {
  line_.clear();
  cursor_ = 0;
}

bool LineEditor::tab() {
  return putIn(std::string(8 - cursor_ % 8, ' '));
}

}  // namespace tindre
