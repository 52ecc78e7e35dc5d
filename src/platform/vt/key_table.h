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
//   ESC key                      Alt with that key (the meta-sends-escape convention): a character,
//                                Enter, Backspace, Tab, or Ctrl with a letter; an ESC in front of
//                                any sequence above adds Alt too
//   ESC [ 200 ~ ... ESC [ 201 ~  bracketed paste (the decoder's own business, not a key)
//   ESC [ code ; m u             the kitty keyboard protocol's "disambiguate" form: Esc as
//                                ESC [ 27 u, a character key with Alt or Ctrl by its code point
//                                (read as the bytes the key sends without the protocol), the
//                                keypad by the codes of protocolKeys below
// F13..F20 are what rxvt and the linux console send for Shift+F3..F10 (Shift+F1 and Shift+F2
// come as F11 and F12 there and cannot be told apart from them).
namespace tindre::platform::vt {

// How the bytes after ESC frame a key.
enum class SequenceForm : std::uint8_t {
  Byte,           // a single byte that is not an ordinary character key
  AltCharacter,   // ESC, then a character key
  CsiLetter,      // ESC [ (1;m)? letter
  CsiNumber,      // ESC [ n (;m)? ~, or with the rxvt finals ^ $ @
  Ss3Letter,      // ESC O (m)? letter
  LinuxFunction,  // ESC [ [ letter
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
using platform::keys::extended;

// A cursor or editing key: Shift changes nothing, Alt gives no recognised key.
constexpr ModifiedKeys editing(std::uint8_t scanCode, std::uint8_t withCtrl = 0) {
  return {extended(scanCode), extended(scanCode), withCtrl ? extended(withCtrl) : none, none};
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

constexpr ModifiedKeys up = editing(scan::Up), down = editing(scan::Down),
                       left = editing(scan::Left, scan::CtrlLeft),
                       right = editing(scan::Right, scan::CtrlRight),
                       home = editing(scan::Home, scan::CtrlHome),
                       end = editing(scan::End, scan::CtrlEnd),
                       pageUp = editing(scan::PgUp, scan::CtrlPgUp),
                       pageDown = editing(scan::PgDn, scan::CtrlPgDn), insert = editing(scan::Ins),
                       del = editing(scan::Del);
constexpr ModifiedKeys shiftTab{extended(scan::ShiftTab), extended(scan::ShiftTab), none, none};
constexpr ModifiedKeys f1 = function(scan::F1, scan::ShiftF1, scan::CtrlF1, scan::AltF1),
                       f2 = function(scan::F2, scan::ShiftF2, scan::CtrlF2, scan::AltF2),
                       f3 = function(scan::F3, scan::ShiftF3, scan::CtrlF3, scan::AltF3),
                       f4 = function(scan::F4, scan::ShiftF4, scan::CtrlF4, scan::AltF4),
                       f5 = function(scan::F5, scan::ShiftF5, scan::CtrlF5, scan::AltF5),
                       f6 = function(scan::F6, scan::ShiftF6, scan::CtrlF6, scan::AltF6),
                       f7 = function(scan::F7, scan::ShiftF7, scan::CtrlF7, scan::AltF7),
                       f8 = function(scan::F8, scan::ShiftF8, scan::CtrlF8, scan::AltF8),
                       f9 = function(scan::F9, scan::ShiftF9, scan::CtrlF9, scan::AltF9),
                       f10 = function(scan::F10, scan::ShiftF10, scan::CtrlF10, scan::AltF10),
                       f11 = function(scan::F11, scan::ShiftF11, scan::CtrlF11, scan::AltF11),
                       f12 = function(scan::F12, scan::ShiftF12, scan::CtrlF12, scan::AltF12);
constexpr ModifiedKeys alt(std::uint8_t scanCode) {
  return only(extended(scanCode));
}

}  // namespace key_pairs

// clang-format off
inline constexpr TerminalKey terminalKeys[] = {
    // Bytes that are not ordinary character keys (code, 0). ESC alone is Esc only once the input
    // has gone quiet; Backspace comes as 127 or 8.
    {SequenceForm::Byte, 0, key_pairs::only(key_pairs::extended(scan::Ctrl2))},
    {SequenceForm::Byte, 8, key_pairs::only(platform::keys::Backspace)},
    {SequenceForm::Byte, 9, key_pairs::only(platform::keys::Tab)},
    {SequenceForm::Byte, 13, key_pairs::only(platform::keys::Enter)},
    {SequenceForm::Byte, 27, key_pairs::only(platform::keys::Esc)},
    {SequenceForm::Byte, 127, key_pairs::only(platform::keys::Backspace)},

    // Alt with a letter (either case), a digit, minus or equals.
    {SequenceForm::AltCharacter, 'q', key_pairs::alt(scan::AltQ)},
    {SequenceForm::AltCharacter, 'w', key_pairs::alt(scan::AltW)},
    {SequenceForm::AltCharacter, 'e', key_pairs::alt(scan::AltE)},
    {SequenceForm::AltCharacter, 'r', key_pairs::alt(scan::AltR)},
    {SequenceForm::AltCharacter, 't', key_pairs::alt(scan::AltT)},
    {SequenceForm::AltCharacter, 'y', key_pairs::alt(scan::AltY)},
    {SequenceForm::AltCharacter, 'u', key_pairs::alt(scan::AltU)},
    {SequenceForm::AltCharacter, 'i', key_pairs::alt(scan::AltI)},
    {SequenceForm::AltCharacter, 'o', key_pairs::alt(scan::AltO)},
    {SequenceForm::AltCharacter, 'p', key_pairs::alt(scan::AltP)},
    {SequenceForm::AltCharacter, 'a', key_pairs::alt(scan::AltA)},
    {SequenceForm::AltCharacter, 's', key_pairs::alt(scan::AltS)},
    {SequenceForm::AltCharacter, 'd', key_pairs::alt(scan::AltD)},
    {SequenceForm::AltCharacter, 'f', key_pairs::alt(scan::AltF)},
    {SequenceForm::AltCharacter, 'g', key_pairs::alt(scan::AltG)},
    {SequenceForm::AltCharacter, 'h', key_pairs::alt(scan::AltH)},
    {SequenceForm::AltCharacter, 'j', key_pairs::alt(scan::AltJ)},
    {SequenceForm::AltCharacter, 'k', key_pairs::alt(scan::AltK)},
    {SequenceForm::AltCharacter, 'l', key_pairs::alt(scan::AltL)},
    {SequenceForm::AltCharacter, 'z', key_pairs::alt(scan::AltZ)},
    {SequenceForm::AltCharacter, 'x', key_pairs::alt(scan::AltX)},
    {SequenceForm::AltCharacter, 'c', key_pairs::alt(scan::AltC)},
    {SequenceForm::AltCharacter, 'v', key_pairs::alt(scan::AltV)},
    {SequenceForm::AltCharacter, 'b', key_pairs::alt(scan::AltB)},
    {SequenceForm::AltCharacter, 'n', key_pairs::alt(scan::AltN)},
    {SequenceForm::AltCharacter, 'm', key_pairs::alt(scan::AltM)},
    {SequenceForm::AltCharacter, '1', key_pairs::alt(scan::Alt1)},
    {SequenceForm::AltCharacter, '2', key_pairs::alt(scan::Alt2)},
    {SequenceForm::AltCharacter, '3', key_pairs::alt(scan::Alt3)},
    {SequenceForm::AltCharacter, '4', key_pairs::alt(scan::Alt4)},
    {SequenceForm::AltCharacter, '5', key_pairs::alt(scan::Alt5)},
    {SequenceForm::AltCharacter, '6', key_pairs::alt(scan::Alt6)},
    {SequenceForm::AltCharacter, '7', key_pairs::alt(scan::Alt7)},
    {SequenceForm::AltCharacter, '8', key_pairs::alt(scan::Alt8)},
    {SequenceForm::AltCharacter, '9', key_pairs::alt(scan::Alt9)},
    {SequenceForm::AltCharacter, '0', key_pairs::alt(scan::Alt0)},
    {SequenceForm::AltCharacter, '-', key_pairs::alt(scan::AltMinus)},
    {SequenceForm::AltCharacter, '=', key_pairs::alt(scan::AltEquals)},
    // The PC gives these pairs nothing recognises (the key is ignored), and a space for Alt+Space.
    // A control byte after ESC is Alt with the key that sends it; Alt wins over Ctrl, so with a
    // letter it is Alt with that letter (the decoder's rule, not a row here).
    {SequenceForm::AltCharacter, 13, key_pairs::alt(scan::Enter)},
    {SequenceForm::AltCharacter, 8, key_pairs::alt(scan::Backspace)},
    {SequenceForm::AltCharacter, 127, key_pairs::alt(scan::Backspace)},
    {SequenceForm::AltCharacter, 9, key_pairs::alt(scan::AltTab)},
    {SequenceForm::AltCharacter, ' ', key_pairs::only({' ', 0})},

    {SequenceForm::CsiLetter, 'A', key_pairs::up},
    {SequenceForm::CsiLetter, 'B', key_pairs::down},
    {SequenceForm::CsiLetter, 'C', key_pairs::right},
    {SequenceForm::CsiLetter, 'D', key_pairs::left},
    {SequenceForm::CsiLetter, 'H', key_pairs::home},
    {SequenceForm::CsiLetter, 'F', key_pairs::end},
    {SequenceForm::CsiLetter, 'P', key_pairs::f1},
    {SequenceForm::CsiLetter, 'Q', key_pairs::f2},
    {SequenceForm::CsiLetter, 'R', key_pairs::f3},
    {SequenceForm::CsiLetter, 'S', key_pairs::f4},
    {SequenceForm::CsiLetter, 'Z', key_pairs::shiftTab},
    {SequenceForm::CsiLetter, 'a', key_pairs::shifted(key_pairs::up)},
    {SequenceForm::CsiLetter, 'b', key_pairs::shifted(key_pairs::down)},
    {SequenceForm::CsiLetter, 'c', key_pairs::shifted(key_pairs::right)},
    {SequenceForm::CsiLetter, 'd', key_pairs::shifted(key_pairs::left)},

    {SequenceForm::CsiNumber, 1, key_pairs::home},
    {SequenceForm::CsiNumber, 2, key_pairs::insert},
    {SequenceForm::CsiNumber, 3, key_pairs::del},
    {SequenceForm::CsiNumber, 4, key_pairs::end},
    {SequenceForm::CsiNumber, 5, key_pairs::pageUp},
    {SequenceForm::CsiNumber, 6, key_pairs::pageDown},
    {SequenceForm::CsiNumber, 7, key_pairs::home},
    {SequenceForm::CsiNumber, 8, key_pairs::end},
    {SequenceForm::CsiNumber, 11, key_pairs::f1},
    {SequenceForm::CsiNumber, 12, key_pairs::f2},
    {SequenceForm::CsiNumber, 13, key_pairs::f3},
    {SequenceForm::CsiNumber, 14, key_pairs::f4},
    {SequenceForm::CsiNumber, 15, key_pairs::f5},
    {SequenceForm::CsiNumber, 17, key_pairs::f6},
    {SequenceForm::CsiNumber, 18, key_pairs::f7},
    {SequenceForm::CsiNumber, 19, key_pairs::f8},
    {SequenceForm::CsiNumber, 20, key_pairs::f9},
    {SequenceForm::CsiNumber, 21, key_pairs::f10},
    {SequenceForm::CsiNumber, 23, key_pairs::f11},
    {SequenceForm::CsiNumber, 24, key_pairs::f12},
    {SequenceForm::CsiNumber, 25, key_pairs::shifted(key_pairs::f3)},
    {SequenceForm::CsiNumber, 26, key_pairs::shifted(key_pairs::f4)},
    {SequenceForm::CsiNumber, 28, key_pairs::shifted(key_pairs::f5)},
    {SequenceForm::CsiNumber, 29, key_pairs::shifted(key_pairs::f6)},
    {SequenceForm::CsiNumber, 31, key_pairs::shifted(key_pairs::f7)},
    {SequenceForm::CsiNumber, 32, key_pairs::shifted(key_pairs::f8)},
    {SequenceForm::CsiNumber, 33, key_pairs::shifted(key_pairs::f9)},
    {SequenceForm::CsiNumber, 34, key_pairs::shifted(key_pairs::f10)},

    {SequenceForm::Ss3Letter, 'A', key_pairs::up},
    {SequenceForm::Ss3Letter, 'B', key_pairs::down},
    {SequenceForm::Ss3Letter, 'C', key_pairs::right},
    {SequenceForm::Ss3Letter, 'D', key_pairs::left},
    {SequenceForm::Ss3Letter, 'H', key_pairs::home},
    {SequenceForm::Ss3Letter, 'F', key_pairs::end},
    {SequenceForm::Ss3Letter, 'P', key_pairs::f1},
    {SequenceForm::Ss3Letter, 'Q', key_pairs::f2},
    {SequenceForm::Ss3Letter, 'R', key_pairs::f3},
    {SequenceForm::Ss3Letter, 'S', key_pairs::f4},
    {SequenceForm::Ss3Letter, 'a', key_pairs::controlled(key_pairs::up)},
    {SequenceForm::Ss3Letter, 'b', key_pairs::controlled(key_pairs::down)},
    {SequenceForm::Ss3Letter, 'c', key_pairs::controlled(key_pairs::right)},
    {SequenceForm::Ss3Letter, 'd', key_pairs::controlled(key_pairs::left)},
    {SequenceForm::Ss3Letter, 'M', key_pairs::only(platform::keys::Enter)},
    {SequenceForm::Ss3Letter, 'j', key_pairs::character('*')},
    {SequenceForm::Ss3Letter, 'k', key_pairs::character('+')},
    {SequenceForm::Ss3Letter, 'l', key_pairs::character(',')},
    {SequenceForm::Ss3Letter, 'm', key_pairs::character('-')},
    {SequenceForm::Ss3Letter, 'n', key_pairs::character('.')},
    {SequenceForm::Ss3Letter, 'o', key_pairs::character('/')},
    {SequenceForm::Ss3Letter, 'p', key_pairs::character('0')},
    {SequenceForm::Ss3Letter, 'q', key_pairs::character('1')},
    {SequenceForm::Ss3Letter, 'r', key_pairs::character('2')},
    {SequenceForm::Ss3Letter, 's', key_pairs::character('3')},
    {SequenceForm::Ss3Letter, 't', key_pairs::character('4')},
    {SequenceForm::Ss3Letter, 'u', key_pairs::character('5')},
    {SequenceForm::Ss3Letter, 'v', key_pairs::character('6')},
    {SequenceForm::Ss3Letter, 'w', key_pairs::character('7')},
    {SequenceForm::Ss3Letter, 'x', key_pairs::character('8')},
    {SequenceForm::Ss3Letter, 'y', key_pairs::character('9')},
    {SequenceForm::Ss3Letter, 'X', key_pairs::character('=')},

    {SequenceForm::LinuxFunction, 'A', key_pairs::f1},
    {SequenceForm::LinuxFunction, 'B', key_pairs::f2},
    {SequenceForm::LinuxFunction, 'C', key_pairs::f3},
    {SequenceForm::LinuxFunction, 'D', key_pairs::f4},
    {SequenceForm::LinuxFunction, 'E', key_pairs::f5},
};
// clang-format on

// The keypad as the kitty keyboard protocol reports it (code points of the private use area), on
// the pairs of the same keys sent without the protocol (the keypad in application mode).
struct ProtocolKey {
  std::uint32_t code;
  ModifiedKeys keys;
};

// clang-format off
inline constexpr ProtocolKey protocolKeys[] = {
    {57399, key_pairs::character('0')}, {57400, key_pairs::character('1')},
    {57401, key_pairs::character('2')}, {57402, key_pairs::character('3')},
    {57403, key_pairs::character('4')}, {57404, key_pairs::character('5')},
    {57405, key_pairs::character('6')}, {57406, key_pairs::character('7')},
    {57407, key_pairs::character('8')}, {57408, key_pairs::character('9')},
    {57409, key_pairs::character('.')}, {57410, key_pairs::character('/')},
    {57411, key_pairs::character('*')}, {57412, key_pairs::character('-')},
    {57413, key_pairs::character('+')}, {57414, key_pairs::only(platform::keys::Enter)},
    {57415, key_pairs::character('=')}, {57416, key_pairs::character(',')},
    {57417, key_pairs::left},           {57418, key_pairs::right},
    {57419, key_pairs::up},             {57420, key_pairs::down},
    {57421, key_pairs::pageUp},         {57422, key_pairs::pageDown},
    {57423, key_pairs::home},           {57424, key_pairs::end},
    {57425, key_pairs::insert},         {57426, key_pairs::del},
};
// clang-format on

constexpr const ProtocolKey* findProtocolKey(std::uint32_t code) {
  for (const ProtocolKey& key : protocolKeys)
    if (key.code == code) return &key;
  return nullptr;
}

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
