// The named PC key codes against the PC keyboard's own numbers, written out here by hand: every
// other test spells keys by these names, so a name with a wrong or swapped value must fail here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "platform/key_source.h"

namespace tindre::platform {
namespace {

// Compares named key constants with plain numbers, so a changed constant shows up with its name.
// Two tables of Code rows feed the first two tests, which loop over scanCodes and controlCodes and
// compare the two numbers of a row. The later tests check Key values, which join a character to a
// scan code, against literal pairs. The last test uses scanCodes again, now as the list of codes
// that keys::Unrepresentable must not share, so a row added there widens both checks.
struct Code {
  // Printed when a comparison fails; it takes no part in the check itself.
  std::string_view name;
  // Holds what the constant says. The type must be unsigned, since the table goes up to AltF12 at
  // 140, past the 127 a signed byte can hold.
  std::uint8_t named;
  // Written as a literal number, never by way of another constant; otherwise a wrong value could
  // agree with itself.
  int expected;
};

// clang-format off
const Code scanCodes[] = {
    {"Esc", scan::Esc, 1}, {"Ctrl2", scan::Ctrl2, 3}, {"Backspace", scan::Backspace, 14},
    {"Tab", scan::Tab, 15}, {"ShiftTab", scan::ShiftTab, 15}, {"Enter", scan::Enter, 28},
    {"AltQ", scan::AltQ, 16}, {"AltW", scan::AltW, 17}, {"AltE", scan::AltE, 18},
    {"AltR", scan::AltR, 19}, {"AltT", scan::AltT, 20}, {"AltY", scan::AltY, 21},
    {"AltU", scan::AltU, 22}, {"AltI", scan::AltI, 23}, {"AltO", scan::AltO, 24},
    {"AltP", scan::AltP, 25}, {"AltA", scan::AltA, 30}, {"AltS", scan::AltS, 31},
    {"AltD", scan::AltD, 32}, {"AltF", scan::AltF, 33}, {"AltG", scan::AltG, 34},
    {"AltH", scan::AltH, 35}, {"AltJ", scan::AltJ, 36}, {"AltK", scan::AltK, 37},
    {"AltL", scan::AltL, 38}, {"AltZ", scan::AltZ, 44}, {"AltX", scan::AltX, 45},
    {"AltC", scan::AltC, 46}, {"AltV", scan::AltV, 47}, {"AltB", scan::AltB, 48},
    {"AltN", scan::AltN, 49}, {"AltM", scan::AltM, 50},
    {"F1", scan::F1, 59}, {"F2", scan::F2, 60}, {"F3", scan::F3, 61}, {"F4", scan::F4, 62},
    {"F5", scan::F5, 63}, {"F6", scan::F6, 64}, {"F7", scan::F7, 65}, {"F8", scan::F8, 66},
    {"F9", scan::F9, 67}, {"F10", scan::F10, 68},
    {"Home", scan::Home, 71}, {"Up", scan::Up, 72}, {"PgUp", scan::PgUp, 73},
    {"Left", scan::Left, 75}, {"Right", scan::Right, 77}, {"End", scan::End, 79},
    {"Down", scan::Down, 80}, {"PgDn", scan::PgDn, 81}, {"Ins", scan::Ins, 82},
    {"Del", scan::Del, 83},
    {"ShiftF1", scan::ShiftF1, 84}, {"ShiftF2", scan::ShiftF2, 85}, {"ShiftF3", scan::ShiftF3, 86},
    {"ShiftF4", scan::ShiftF4, 87}, {"ShiftF5", scan::ShiftF5, 88}, {"ShiftF6", scan::ShiftF6, 89},
    {"ShiftF7", scan::ShiftF7, 90}, {"ShiftF8", scan::ShiftF8, 91}, {"ShiftF9", scan::ShiftF9, 92},
    {"ShiftF10", scan::ShiftF10, 93},
    {"CtrlF1", scan::CtrlF1, 94}, {"CtrlF2", scan::CtrlF2, 95}, {"CtrlF3", scan::CtrlF3, 96},
    {"CtrlF4", scan::CtrlF4, 97}, {"CtrlF5", scan::CtrlF5, 98}, {"CtrlF6", scan::CtrlF6, 99},
    {"CtrlF7", scan::CtrlF7, 100}, {"CtrlF8", scan::CtrlF8, 101}, {"CtrlF9", scan::CtrlF9, 102},
    {"CtrlF10", scan::CtrlF10, 103},
    {"AltF1", scan::AltF1, 104}, {"AltF2", scan::AltF2, 105}, {"AltF3", scan::AltF3, 106},
    {"AltF4", scan::AltF4, 107}, {"AltF5", scan::AltF5, 108}, {"AltF6", scan::AltF6, 109},
    {"AltF7", scan::AltF7, 110}, {"AltF8", scan::AltF8, 111}, {"AltF9", scan::AltF9, 112},
    {"AltF10", scan::AltF10, 113},
    {"CtrlPrtSc", scan::CtrlPrtSc, 114}, {"CtrlLeft", scan::CtrlLeft, 115},
    {"CtrlRight", scan::CtrlRight, 116}, {"CtrlEnd", scan::CtrlEnd, 117},
    {"CtrlPgDn", scan::CtrlPgDn, 118}, {"CtrlHome", scan::CtrlHome, 119},
    {"Alt1", scan::Alt1, 120}, {"Alt2", scan::Alt2, 121}, {"Alt3", scan::Alt3, 122},
    {"Alt4", scan::Alt4, 123}, {"Alt5", scan::Alt5, 124}, {"Alt6", scan::Alt6, 125},
    {"Alt7", scan::Alt7, 126}, {"Alt8", scan::Alt8, 127}, {"Alt9", scan::Alt9, 128},
    {"Alt0", scan::Alt0, 129}, {"AltMinus", scan::AltMinus, 130},
    {"AltEquals", scan::AltEquals, 131}, {"CtrlPgUp", scan::CtrlPgUp, 132},
    {"F11", scan::F11, 133}, {"F12", scan::F12, 134}, {"ShiftF11", scan::ShiftF11, 135},
    {"ShiftF12", scan::ShiftF12, 136}, {"CtrlF11", scan::CtrlF11, 137},
    {"CtrlF12", scan::CtrlF12, 138}, {"AltF11", scan::AltF11, 139}, {"AltF12", scan::AltF12, 140},
};

// These follow the ASCII control rule, the character's code less 64: T is 84, so CtrlT is 20, and
// the underscore is 95, so CtrlUnderscore is 31. By the same rule Backspace, Tab, LineFeed and
// Enter share the codes of Ctrl with H, I, J and M.
const Code controlCodes[] = {
    {"CtrlB", control::CtrlB, 2}, {"CtrlC", control::CtrlC, 3}, {"CtrlE", control::CtrlE, 5},
    {"CtrlF", control::CtrlF, 6}, {"CtrlG", control::CtrlG, 7},
    {"Backspace", control::Backspace, 8}, {"Tab", control::Tab, 9},
    {"LineFeed", control::LineFeed, 10}, {"CtrlK", control::CtrlK, 11},
    {"CtrlL", control::CtrlL, 12}, {"Enter", control::Enter, 13}, {"CtrlN", control::CtrlN, 14},
    {"CtrlR", control::CtrlR, 18}, {"CtrlT", control::CtrlT, 20}, {"CtrlU", control::CtrlU, 21},
    {"Esc", control::Esc, 27}, {"CtrlBackslash", control::CtrlBackslash, 28},
    {"CtrlRightBracket", control::CtrlRightBracket, 29}, {"CtrlCaret", control::CtrlCaret, 30},
    {"CtrlUnderscore", control::CtrlUnderscore, 31},
};
// clang-format on

TEST(KeyNames, AreThePcKeyboardsScanCodes) {
  // Widening to int makes a failure print plain numbers, where GoogleTest would show a byte as a
  // character. Codes may repeat, as Tab and ShiftTab do with 15, so uniqueness is not tested.
  for (const Code& c : scanCodes) EXPECT_EQ(int{c.named}, c.expected) << c.name;
}

TEST(KeyNames, AreTheControlKeysCharacterCodes) {
  for (const Code& c : controlCodes) EXPECT_EQ(int{c.named}, c.expected) << c.name;
}

TEST(KeyNames, WholeKeysPairTheirCharacterAndScanCode) {
  // The character comes first and the scan code second: 13 is control::Enter and 28 is
  // scan::Enter. Swapping them would give a different key.
  EXPECT_EQ(keys::Enter, (Key{13, 28}));
  EXPECT_EQ(keys::Esc, (Key{27, 1}));
  EXPECT_EQ(keys::Backspace, (Key{8, 14}));
  EXPECT_EQ(keys::Tab, (Key{9, 15}));
  // Both halves are zero, so this key has no row in scanCodes and needs a check of its own further
  // down.
  EXPECT_EQ(keys::CtrlBreak, (Key{0, 0}));
  // An extended key has no character, so 0 stands there and the scan code alone identifies it; 72
  // is scan::Up.
  EXPECT_EQ(keys::extended(72), (Key{0, 72}));
  EXPECT_EQ(ignoredCharacter, 253);
}

// The key for a character the font lacks must be told from every key a PC keyboard gives.
TEST(KeyNames, TheUnrepresentableKeyIsNoNamedKey) {
  // With character 0 it looks like an extended key, so its scan code has to set it apart from the
  // arrows, function keys and the rest.
  EXPECT_EQ(keys::Unrepresentable.character, 0);
  for (const Code& c : scanCodes) EXPECT_NE(keys::Unrepresentable.scan, c.named) << c.name;
  // The loop cannot cover this one: scanCodes has no row with scan code 0, yet CtrlBreak also has
  // character 0.
  EXPECT_NE(keys::Unrepresentable, keys::CtrlBreak);
}

}  // namespace
}  // namespace tindre::platform
