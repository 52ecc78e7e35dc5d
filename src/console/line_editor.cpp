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

// The keys by their PC values: scan codes of the keys with character code 0, and the character
// codes of the control keys.
namespace scan {
constexpr std::uint8_t CtrlBreak = 0, Ctrl2 = 3, ShiftTab = 15, AltQ = 16, AltP = 25, AltA = 30,
                       AltL = 38, AltZ = 44, AltM = 50, F1 = 59, F10 = 68, Home = 71, Up = 72,
                       PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81, Ins = 82,
                       Del = 83, ShiftF1 = 84, AltF10 = 113, CtrlPrtSc = 114, CtrlLeft = 115,
                       CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119, Alt1 = 120,
                       AltEquals = 131, CtrlPgUp = 132, F11 = 133, F12 = 134, ShiftF11 = 135,
                       AltF12 = 140;
}  // namespace scan
namespace code {
constexpr std::uint8_t CtrlB = 2, CtrlC = 3, CtrlE = 5, CtrlF = 6, CtrlG = 7, Backspace = 8,
                       Tab = 9, LineFeed = 10, CtrlK = 11, CtrlL = 12, Enter = 13, CtrlN = 14,
                       CtrlR = 18, CtrlT = 20, CtrlU = 21, Esc = 27, CtrlBackslash = 28,
                       CtrlRightBracket = 29, CtrlCaret = 30, CtrlUnderscore = 31, Dropped = 253;
}  // namespace code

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
    character(code::Enter, EditVerb::Finish, Off),           // also Ctrl+M
    character(code::Backspace, EditVerb::DeleteLeft, Kept),  // also Ctrl+H
    extended(scan::Del, EditVerb::DeleteUnder, Kept),
    extended(scan::Left, EditVerb::CursorLeft, Off),
    character(code::CtrlRightBracket, EditVerb::CursorLeft, Off),
    extended(scan::Right, EditVerb::CursorRight, Off),
    character(code::CtrlBackslash, EditVerb::CursorRight, Off),
    extended(scan::Home, EditVerb::LineStart, Off),
    character(code::CtrlK, EditVerb::LineStart, Off),
    extended(scan::End, EditVerb::LineEnd, Off),
    character(code::CtrlN, EditVerb::LineEnd, Off),
    extended(scan::CtrlLeft, EditVerb::WordLeft, Off),
    character(code::CtrlB, EditVerb::WordLeft, Off),
    extended(scan::CtrlRight, EditVerb::WordRight, Off),
    character(code::CtrlF, EditVerb::WordRight, Off),
    extended(scan::CtrlEnd, EditVerb::EraseToEnd, Off),
    character(code::CtrlE, EditVerb::EraseToEnd, Off),
    character(code::Esc, EditVerb::EraseLine, Off),
    character(code::CtrlU, EditVerb::EraseLine, Off),
    extended(scan::Ins, EditVerb::ToggleInsert, Kept),
    character(code::CtrlR, EditVerb::ToggleInsert, Kept),
    character(code::Tab, EditVerb::Tab, Kept),  // also Ctrl+I
    character(code::CtrlT, EditVerb::ToggleKeyLine, Kept),
    character(code::LineFeed, EditVerb::Ignore, Off),  // also Ctrl+J
    character(code::CtrlC, EditVerb::Break, Kept),
    extended(scan::CtrlBreak, EditVerb::Break, Kept),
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
    character(code::CtrlG, EditVerb::Beep, Kept),
    character(code::CtrlL, EditVerb::Beep, Kept),
    character(code::CtrlCaret, EditVerb::Beep, Kept),
    character(code::CtrlUnderscore, EditVerb::Beep, Kept),
    character(code::Dropped, EditVerb::Nothing, Kept),  // taken from the queue, yields nothing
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
