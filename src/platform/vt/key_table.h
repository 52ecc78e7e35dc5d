#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/key_source.h"

// What a terminal sends for a key, and the PC key pair it stands for.
//
// The sequences this table knows (ESC is 0x1B; m is a modifier parameter, 1 + shift 1, alt 2,
// ctrl 4, meta 8):
//   ESC [ A..D  ESC [ 1;m A..D   cursor keys (xterm); ESC O A..D in application cursor mode
//   ESC [ H  ESC [ F  ESC O H  ESC O F   Home, End (xterm)
//   ESC [ n ~  ESC [ n;m ~       editing and function keys (VT220): 1 Home, 2 Ins, 3 Del,
//                                4 End, 5 PgUp, 6 PgDn, 7 Home, 8 End (rxvt), 11..15 F1..F5,
//                                17..21 F6..F10, 23 F11, 24 F12, 25..34 F13..F20
//   ESC [ n ^  ESC [ n $  ESC [ n @   the same keys with Ctrl, Shift, Ctrl+Shift (rxvt)
//   ESC O P..S  ESC [ 1;m P..S  ESC O m P..S   F1..F4 (xterm, older xterm)
//   ESC [ [ A..E                 F1..F5 (linux console)
//   ESC [ a..d  ESC O a..d       Shift and Ctrl with the cursor keys (rxvt)
//   ESC [ Z                      Shift+Tab
//   ESC O M  ESC O j..y  ESC O X   the keypad in application mode
//   ESC key                      Alt with that key (the meta-sends-escape convention); an ESC in
//                                front of any sequence above adds Alt too
//   ESC [ 200 ~ ... ESC [ 201 ~  bracketed paste (the decoder's own business, not a key)
// F13..F20 are what rxvt and the linux console send for Shift+F3..F10 (Shift+F1 and Shift+F2
// come as F11 and F12 there and cannot be told apart from them).
namespace tindre::platform::vt {

// How the bytes after ESC frame a key.
enum class SequenceForm : std::uint8_t {
  byte,           // a single byte that is not an ordinary character key
  altCharacter,   // ESC, then a character key
  csiLetter,      // ESC [ (1;m)? letter
  csiNumber,      // ESC [ n (;m)? ~, or with the rxvt finals ^ $ @
  ss3Letter,      // ESC O (m)? letter
  linuxFunction,  // ESC [ [ letter
};

// The PC pair of a key alone and with each modifier. When several are held, Alt wins over Ctrl
// and Ctrl over Shift, as on the PC keyboard. A pair 0, 0 means that the combination gives no key
// (the PC keyboard gives a pair nothing here recognises).
struct ModifiedKeys {
  platform::Key plain, shift, ctrl, alt;
};

struct TerminalKey {
  SequenceForm form;
  std::uint8_t id;  // the byte, the character, the final letter or the number before ~
  ModifiedKeys keys;
};

namespace key_pairs {

constexpr platform::Key none{0, 0};
constexpr platform::Key extended(std::uint8_t scan) {
  return {0, scan};
}

// A cursor or editing key: Shift changes nothing, Alt gives no recognised key.
constexpr ModifiedKeys editing(std::uint8_t scan, std::uint8_t withCtrl = 0) {
  return {extended(scan), extended(scan), withCtrl ? extended(withCtrl) : none, none};
}
constexpr ModifiedKeys function(std::uint8_t plain, std::uint8_t shift, std::uint8_t ctrl,
                                std::uint8_t alt) {
  return {extended(plain), extended(shift), extended(ctrl), extended(alt)};
}
constexpr ModifiedKeys only(platform::Key key) {
  return {key, none, none, none};
}
constexpr ModifiedKeys character(std::uint8_t code) {
  return {{code, 0}, {code, 0}, none, none};
}
// A sequence that already carries Shift or Ctrl: further Shift changes nothing.
constexpr ModifiedKeys shifted(ModifiedKeys k) {
  return {k.shift, k.shift, k.ctrl, k.alt};
}
constexpr ModifiedKeys controlled(ModifiedKeys k) {
  return {k.ctrl, k.ctrl, k.ctrl, k.alt};
}

constexpr ModifiedKeys up = editing(72), down = editing(80), left = editing(75, 115),
                       right = editing(77, 116), home = editing(71, 119), end = editing(79, 117),
                       pageUp = editing(73, 132), pageDown = editing(81, 118), insert = editing(82),
                       del = editing(83);
constexpr ModifiedKeys shiftTab{extended(15), extended(15), none, none};
constexpr ModifiedKeys f1 = function(59, 84, 94, 104), f2 = function(60, 85, 95, 105),
                       f3 = function(61, 86, 96, 106), f4 = function(62, 87, 97, 107),
                       f5 = function(63, 88, 98, 108), f6 = function(64, 89, 99, 109),
                       f7 = function(65, 90, 100, 110), f8 = function(66, 91, 101, 111),
                       f9 = function(67, 92, 102, 112), f10 = function(68, 93, 103, 113),
                       f11 = function(133, 135, 137, 139), f12 = function(134, 136, 138, 140);
constexpr ModifiedKeys alt(std::uint8_t scan) {
  return only(extended(scan));
}

}  // namespace key_pairs

// clang-format off
inline constexpr TerminalKey terminalKeys[] = {
    // Bytes that are not ordinary character keys (code, 0). ESC alone is Esc only once the input
    // has gone quiet; Backspace comes as 127 or 8.
    {SequenceForm::byte, 0, key_pairs::only({0, 3})},
    {SequenceForm::byte, 8, key_pairs::only({8, 14})},
    {SequenceForm::byte, 9, key_pairs::only({9, 15})},
    {SequenceForm::byte, 13, key_pairs::only({13, 28})},
    {SequenceForm::byte, 27, key_pairs::only({27, 1})},
    {SequenceForm::byte, 127, key_pairs::only({8, 14})},

    // Alt with a letter (either case), a digit, minus or equals.
    {SequenceForm::altCharacter, 'q', key_pairs::alt(16)},
    {SequenceForm::altCharacter, 'w', key_pairs::alt(17)},
    {SequenceForm::altCharacter, 'e', key_pairs::alt(18)},
    {SequenceForm::altCharacter, 'r', key_pairs::alt(19)},
    {SequenceForm::altCharacter, 't', key_pairs::alt(20)},
    {SequenceForm::altCharacter, 'y', key_pairs::alt(21)},
    {SequenceForm::altCharacter, 'u', key_pairs::alt(22)},
    {SequenceForm::altCharacter, 'i', key_pairs::alt(23)},
    {SequenceForm::altCharacter, 'o', key_pairs::alt(24)},
    {SequenceForm::altCharacter, 'p', key_pairs::alt(25)},
    {SequenceForm::altCharacter, 'a', key_pairs::alt(30)},
    {SequenceForm::altCharacter, 's', key_pairs::alt(31)},
    {SequenceForm::altCharacter, 'd', key_pairs::alt(32)},
    {SequenceForm::altCharacter, 'f', key_pairs::alt(33)},
    {SequenceForm::altCharacter, 'g', key_pairs::alt(34)},
    {SequenceForm::altCharacter, 'h', key_pairs::alt(35)},
    {SequenceForm::altCharacter, 'j', key_pairs::alt(36)},
    {SequenceForm::altCharacter, 'k', key_pairs::alt(37)},
    {SequenceForm::altCharacter, 'l', key_pairs::alt(38)},
    {SequenceForm::altCharacter, 'z', key_pairs::alt(44)},
    {SequenceForm::altCharacter, 'x', key_pairs::alt(45)},
    {SequenceForm::altCharacter, 'c', key_pairs::alt(46)},
    {SequenceForm::altCharacter, 'v', key_pairs::alt(47)},
    {SequenceForm::altCharacter, 'b', key_pairs::alt(48)},
    {SequenceForm::altCharacter, 'n', key_pairs::alt(49)},
    {SequenceForm::altCharacter, 'm', key_pairs::alt(50)},
    {SequenceForm::altCharacter, '1', key_pairs::alt(120)},
    {SequenceForm::altCharacter, '2', key_pairs::alt(121)},
    {SequenceForm::altCharacter, '3', key_pairs::alt(122)},
    {SequenceForm::altCharacter, '4', key_pairs::alt(123)},
    {SequenceForm::altCharacter, '5', key_pairs::alt(124)},
    {SequenceForm::altCharacter, '6', key_pairs::alt(125)},
    {SequenceForm::altCharacter, '7', key_pairs::alt(126)},
    {SequenceForm::altCharacter, '8', key_pairs::alt(127)},
    {SequenceForm::altCharacter, '9', key_pairs::alt(128)},
    {SequenceForm::altCharacter, '0', key_pairs::alt(129)},
    {SequenceForm::altCharacter, '-', key_pairs::alt(130)},
    {SequenceForm::altCharacter, '=', key_pairs::alt(131)},

    {SequenceForm::csiLetter, 'A', key_pairs::up},
    {SequenceForm::csiLetter, 'B', key_pairs::down},
    {SequenceForm::csiLetter, 'C', key_pairs::right},
    {SequenceForm::csiLetter, 'D', key_pairs::left},
    {SequenceForm::csiLetter, 'H', key_pairs::home},
    {SequenceForm::csiLetter, 'F', key_pairs::end},
    {SequenceForm::csiLetter, 'P', key_pairs::f1},
    {SequenceForm::csiLetter, 'Q', key_pairs::f2},
    {SequenceForm::csiLetter, 'R', key_pairs::f3},
    {SequenceForm::csiLetter, 'S', key_pairs::f4},
    {SequenceForm::csiLetter, 'Z', key_pairs::shiftTab},
    {SequenceForm::csiLetter, 'a', key_pairs::shifted(key_pairs::up)},
    {SequenceForm::csiLetter, 'b', key_pairs::shifted(key_pairs::down)},
    {SequenceForm::csiLetter, 'c', key_pairs::shifted(key_pairs::right)},
    {SequenceForm::csiLetter, 'd', key_pairs::shifted(key_pairs::left)},

    {SequenceForm::csiNumber, 1, key_pairs::home},
    {SequenceForm::csiNumber, 2, key_pairs::insert},
    {SequenceForm::csiNumber, 3, key_pairs::del},
    {SequenceForm::csiNumber, 4, key_pairs::end},
    {SequenceForm::csiNumber, 5, key_pairs::pageUp},
    {SequenceForm::csiNumber, 6, key_pairs::pageDown},
    {SequenceForm::csiNumber, 7, key_pairs::home},
    {SequenceForm::csiNumber, 8, key_pairs::end},
    {SequenceForm::csiNumber, 11, key_pairs::f1},
    {SequenceForm::csiNumber, 12, key_pairs::f2},
    {SequenceForm::csiNumber, 13, key_pairs::f3},
    {SequenceForm::csiNumber, 14, key_pairs::f4},
    {SequenceForm::csiNumber, 15, key_pairs::f5},
    {SequenceForm::csiNumber, 17, key_pairs::f6},
    {SequenceForm::csiNumber, 18, key_pairs::f7},
    {SequenceForm::csiNumber, 19, key_pairs::f8},
    {SequenceForm::csiNumber, 20, key_pairs::f9},
    {SequenceForm::csiNumber, 21, key_pairs::f10},
    {SequenceForm::csiNumber, 23, key_pairs::f11},
    {SequenceForm::csiNumber, 24, key_pairs::f12},
    {SequenceForm::csiNumber, 25, key_pairs::shifted(key_pairs::f3)},
    {SequenceForm::csiNumber, 26, key_pairs::shifted(key_pairs::f4)},
    {SequenceForm::csiNumber, 28, key_pairs::shifted(key_pairs::f5)},
    {SequenceForm::csiNumber, 29, key_pairs::shifted(key_pairs::f6)},
    {SequenceForm::csiNumber, 31, key_pairs::shifted(key_pairs::f7)},
    {SequenceForm::csiNumber, 32, key_pairs::shifted(key_pairs::f8)},
    {SequenceForm::csiNumber, 33, key_pairs::shifted(key_pairs::f9)},
    {SequenceForm::csiNumber, 34, key_pairs::shifted(key_pairs::f10)},

    {SequenceForm::ss3Letter, 'A', key_pairs::up},
    {SequenceForm::ss3Letter, 'B', key_pairs::down},
    {SequenceForm::ss3Letter, 'C', key_pairs::right},
    {SequenceForm::ss3Letter, 'D', key_pairs::left},
    {SequenceForm::ss3Letter, 'H', key_pairs::home},
    {SequenceForm::ss3Letter, 'F', key_pairs::end},
    {SequenceForm::ss3Letter, 'P', key_pairs::f1},
    {SequenceForm::ss3Letter, 'Q', key_pairs::f2},
    {SequenceForm::ss3Letter, 'R', key_pairs::f3},
    {SequenceForm::ss3Letter, 'S', key_pairs::f4},
    {SequenceForm::ss3Letter, 'a', key_pairs::controlled(key_pairs::up)},
    {SequenceForm::ss3Letter, 'b', key_pairs::controlled(key_pairs::down)},
    {SequenceForm::ss3Letter, 'c', key_pairs::controlled(key_pairs::right)},
    {SequenceForm::ss3Letter, 'd', key_pairs::controlled(key_pairs::left)},
    {SequenceForm::ss3Letter, 'M', key_pairs::only({13, 28})},
    {SequenceForm::ss3Letter, 'j', key_pairs::character('*')},
    {SequenceForm::ss3Letter, 'k', key_pairs::character('+')},
    {SequenceForm::ss3Letter, 'l', key_pairs::character(',')},
    {SequenceForm::ss3Letter, 'm', key_pairs::character('-')},
    {SequenceForm::ss3Letter, 'n', key_pairs::character('.')},
    {SequenceForm::ss3Letter, 'o', key_pairs::character('/')},
    {SequenceForm::ss3Letter, 'p', key_pairs::character('0')},
    {SequenceForm::ss3Letter, 'q', key_pairs::character('1')},
    {SequenceForm::ss3Letter, 'r', key_pairs::character('2')},
    {SequenceForm::ss3Letter, 's', key_pairs::character('3')},
    {SequenceForm::ss3Letter, 't', key_pairs::character('4')},
    {SequenceForm::ss3Letter, 'u', key_pairs::character('5')},
    {SequenceForm::ss3Letter, 'v', key_pairs::character('6')},
    {SequenceForm::ss3Letter, 'w', key_pairs::character('7')},
    {SequenceForm::ss3Letter, 'x', key_pairs::character('8')},
    {SequenceForm::ss3Letter, 'y', key_pairs::character('9')},
    {SequenceForm::ss3Letter, 'X', key_pairs::character('=')},

    {SequenceForm::linuxFunction, 'A', key_pairs::f1},
    {SequenceForm::linuxFunction, 'B', key_pairs::f2},
    {SequenceForm::linuxFunction, 'C', key_pairs::f3},
    {SequenceForm::linuxFunction, 'D', key_pairs::f4},
    {SequenceForm::linuxFunction, 'E', key_pairs::f5},
};
// clang-format on

// The entry for a sequence, or null when the terminal sent something this table does not know.
constexpr const TerminalKey* findTerminalKey(SequenceForm form, std::uint8_t id) {
  for (const TerminalKey& key : terminalKeys)
    if (key.form == form && key.id == id) return &key;
  return nullptr;
}

namespace key_table_checks {
constexpr bool eachSequenceOnce() {
  const std::span<const TerminalKey> all{terminalKeys};
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j)
      if (all[i].form == all[j].form && all[i].id == all[j].id) return false;
  return true;
}
static_assert(eachSequenceOnce(), "a terminal sequence is listed twice");
}  // namespace key_table_checks

}  // namespace tindre::platform::vt
