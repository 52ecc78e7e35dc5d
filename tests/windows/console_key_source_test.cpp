/*
 * Hand-built console key records go through three functions and the results are checked against
 * tables. keyOfEvent turns one record into a pair of character and scan code, or nothing;
 * terminalBytesOfEvent turns one into bytes, with half a surrogate pair carried between calls by
 * the caller; withoutAnswers filters a run of records, whose survivors then go through keyOfEvent.
 * eventOf builds the records for all three tests, and keyRecord and its helpers wrap them into
 * runs. Results are compared as text, so that a failure shows readable values.
 */
#include "platform/windows/console_key_source.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tindre::platform::windows {
namespace {

// One row describes a key event and the pair it should give. The field down stands last, with a
// default, so that only the key-up rows have to name it; rows that serve just to build a record
// leave expected as {}.
struct EventCase {
  const char* what;
  WORD virtualKey;
  WORD scan;
  wchar_t character;
  DWORD state;
  std::optional<Key> expected;
  BOOL down = TRUE;
};

// Starts from a zeroed record and sets a repeat count of 1; a test of a held key has to change the
// count afterwards.
KEY_EVENT_RECORD eventOf(const EventCase& c) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = c.down;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = c.virtualKey;
  event.wVirtualScanCode = c.scan;
  event.uChar.UnicodeChar = c.character;
  event.dwControlKeyState = c.state;
  return event;
}

// The casts to int print the codes as numbers: F1 shows as (0, 59), where a raw character 0 would
// put an unseen byte in the message. An absent key has its own words, since the pair (0, 0) is a
// real result, that of Ctrl+Break.
std::string shown(const std::optional<Key>& key) {
  if (!key) return "no key";
  std::ostringstream out;
  out << '(' << int{key->character} << ", " << int{key->scan} << ')';
  return out.str();
}

// These are bits of dwControlKeyState and combine with |. The names ctrl and alt mean the left
// keys alone, so rows about right Alt spell out RIGHT_ALT_PRESSED. The gray bit sets the arrow
// block apart from the keypad, which shares its scan codes: 75 is both gray Left and keypad 4.
constexpr DWORD shift = SHIFT_PRESSED, ctrl = LEFT_CTRL_PRESSED, alt = LEFT_ALT_PRESSED,
                gray = ENHANCED_KEY, numLock = NUMLOCK_ON;

TEST(ConsoleKeyEventTest, EventsGiveTheirPcPairs) {
  // Keys without a character of their own give character 0 and a code in the scan place. F1 to F10
  // shift by a fixed step: Shift adds 25 (59 to 84), Ctrl 35 (68 to 103), Alt 45 (68 to 113). F11
  // and F12 do not follow it: scan 87 gives 133 plain, and 88 gives 136 with Shift and 140 with
  // Alt. The two surrogate halves are separate calls with nothing carried over, so the second half
  // alone must give the key that beeps.
  const EventCase cases[] = {
      {"a", 'A', 30, L'a', 0, Key{'a', 30}},
      {"Shift+a", 'A', 30, L'A', shift, Key{'A', 30}},
      {"Ctrl+a", 'A', 30, 1, ctrl, Key{1, 30}},
      {"Ctrl+C is a key, not a break", 'C', 46, 3, ctrl, Key{3, 46}},
      {"Alt+a", 'A', 30, L'a', alt, Key{0, 30}},
      {"right Alt+m", 'M', 50, L'm', RIGHT_ALT_PRESSED, Key{0, 50}},
      {"Alt+1", '1', 2, L'1', alt, Key{0, 120}},
      {"Alt+=", VK_OEM_PLUS, 13, L'=', alt, Key{0, 131}},
      {"Alt+Enter gives no pair", VK_RETURN, 28, 13, alt, std::nullopt},
      {"AltGr+q makes @ on a German layout", 'Q', 16, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED,
       Key{'@', 16}},
      // Right Alt with left Ctrl on a key that makes no character is Alt with that key, not AltGr.
      {"right Alt and left Ctrl with F10 is Alt+F10", VK_F10, 68, 0,
       RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, Key{0, 113}},
      {"right Alt and left Ctrl with gray Left is Alt+Left: no pair", VK_LEFT, 75, 0,
       gray | RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, std::nullopt},
      {"Enter", VK_RETURN, 28, 13, 0, Key{13, 28}},
      {"keypad Enter", VK_RETURN, 28, 13, gray, Key{13, 28}},
      {"Ctrl+Enter", VK_RETURN, 28, 10, ctrl, Key{10, 28}},
      {"Esc", VK_ESCAPE, 1, 27, 0, Key{27, 1}},
      {"Backspace", VK_BACK, 14, 8, 0, Key{8, 14}},
      {"Tab", VK_TAB, 15, 9, 0, Key{9, 15}},
      {"Shift+Tab", VK_TAB, 15, 9, shift, Key{0, 15}},
      {"Ctrl+2 gives code 0", '2', 3, 0, ctrl, Key{0, 3}},
      {"Ctrl+Break", VK_CANCEL, 70, 0, ctrl, Key{0, 0}},
      {"F1", VK_F1, 59, 0, 0, Key{0, 59}},
      {"Shift+F1", VK_F1, 59, 0, shift, Key{0, 84}},
      {"Ctrl+F10", VK_F10, 68, 0, ctrl, Key{0, 103}},
      {"Alt+F10 wins over Ctrl", VK_F10, 68, 0, alt | ctrl, Key{0, 113}},
      {"F11", VK_F11, 87, 0, 0, Key{0, 133}},
      {"Shift+F12", VK_F12, 88, 0, shift, Key{0, 136}},
      {"Alt+F12", VK_F12, 88, 0, alt, Key{0, 140}},
      {"gray Left", VK_LEFT, 75, 0, gray, Key{0, 75}},
      {"Shift+Left changes nothing", VK_LEFT, 75, 0, gray | shift, Key{0, 75}},
      {"Ctrl+Left", VK_LEFT, 75, 0, gray | ctrl, Key{0, 115}},
      {"Ctrl+PgUp", VK_PRIOR, 73, 0, gray | ctrl, Key{0, 132}},
      {"Ctrl+Up gives no pair", VK_UP, 72, 0, gray | ctrl, std::nullopt},
      {"Alt+Home gives no pair", VK_HOME, 71, 0, gray | alt, std::nullopt},
      {"keypad 4 without Num Lock is Left", VK_LEFT, 75, 0, 0, Key{0, 75}},
      {"keypad 4 with Num Lock is the digit", VK_NUMPAD4, 75, L'4', numLock, Key{'4', 75}},
      {"keypad . with Num Lock is the point", VK_DECIMAL, 83, L'.', numLock, Key{'.', 83}},
      {"gray Del with Num Lock is Del", VK_DELETE, 83, 0, gray | numLock, Key{0, 83}},
      {"e acute is its code page 437 code", 0, 0, 0x00E9, 0, Key{0x82, 0}},
      {"a box corner from a paste", 0, 0, 0x2554, 0, Key{0xC9, 0}},
      {"the euro sign is not in the code page: a key that beeps", 0, 0, 0x20AC, 0,
       keys::Unrepresentable},
      {"a character outside the BMP beeps once, at its second half", 0, 0, 0xD83D, 0, std::nullopt},
      {"its second half", 0, 0, 0xDE00, 0, keys::Unrepresentable},
      {"Shift alone", VK_SHIFT, 42, 0, shift, std::nullopt},
      {"Ctrl alone", VK_CONTROL, 29, 0, ctrl, std::nullopt},
      {"Caps Lock", VK_CAPITAL, 58, 0, 0, std::nullopt},
      {"a key-up", 'A', 30, L'a', 0, std::nullopt, FALSE},
      {"Ctrl+Break's key-up", VK_CANCEL, 70, 0, ctrl, std::nullopt, FALSE},
  };
  for (const EventCase& c : cases) {
    EXPECT_EQ(shown(keyOfEvent(eventOf(c))), shown(c.expected)) << c.what;
  }
}

// While the console gives its input as a terminal's, each event is the bytes a terminal would
// send: wine's console folds a terminal's ESC into Alt on the character after it.
TEST(ConsoleKeyEventTest, EventsInTheConsolesTerminalModeGiveATerminalsBytes) {
  // A case may need several events, because a character outside the BMP arrives as two records.
  struct BytesCase {
    const char* what;
    std::vector<EventCase> events;  // in order; the bytes of the last are checked
    std::string expected;
  };
  // Alt puts one ESC before the character, but adds none when the character is ESC itself. The
  // surrogate rows work out as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, whose UTF-8 is F0 9F 98
  // 80.
  const BytesCase cases[] = {
      {"a letter", {{"", 'A', 30, L'a', 0, {}}}, "a"},
      {"an ESC of an answer", {{"", 0, 0, 27, 0, {}}}, "\x1b"},
      {"Esc with Alt is one ESC", {{"", VK_ESCAPE, 1, 27, alt, {}}}, "\x1b"},
      {"Alt+[ is ESC [", {{"", VK_OEM_4, 26, L'[', alt, {}}}, "\x1b["},
      {"right Alt too", {{"", 'X', 45, L'x', RIGHT_ALT_PRESSED, {}}}, "\x1bx"},
      {"AltGr's character is no Alt", {{"", 'Q', 16, L'@', RIGHT_ALT_PRESSED | ctrl, {}}}, "@"},
      {"Enter", {{"", VK_RETURN, 28, 13, 0, {}}}, "\r"},
      {"e acute in UTF-8", {{"", 0, 0, 0x00E9, 0, {}}}, "\xc3\xa9"},
      {"a key-up gives nothing", {{"", 'A', 30, L'a', 0, {}, FALSE}}, ""},
      {"a key without a character gives nothing", {{"", VK_LEFT, 75, 0, gray, {}}}, ""},
      {"a modifier alone gives nothing", {{"", VK_MENU, 56, 0, alt, {}}}, ""},
      {"the first half of a character outside the BMP waits", {{"", 0, 0, 0xD83D, 0, {}}}, ""},
      {"the second half gives the character",
       {{"", 0, 0, 0xD83D, 0, {}}, {"", 0, 0, 0xDE00, 0, {}}},
       "\xf0\x9f\x98\x80"},
      {"a second half alone gives nothing", {{"", 0, 0, 0xDE00, 0, {}}}, ""},
  };
  // Makes control and non-ASCII bytes visible in a failure. Bytes are taken as unsigned char
  // because a negative char would widen to int as a negative number, and 0xC3 would print as
  // ffffffc3.
  const auto escaped = [](const std::string& bytes) {
    std::ostringstream out;
    for (const unsigned char byte : bytes) {
      if (byte >= 0x20 && byte < 0x7F) {
        out << byte;
      } else {
        // The padding keeps two digits, so byte 7 shows as \x07, and std::dec puts the stream back
        // to decimal.
        out << "\\x" << std::hex << (byte < 16 ? "0" : "") << int{byte} << std::dec;
      }
    }
    return out.str();
  };
  for (const BytesCase& c : cases) {
    // Fresh for each case, so that a first half left waiting in one case cannot complete a second
    // half in the next; within a case it must last across the events.
    wchar_t highSurrogate = 0;
    std::string bytes;
    // Assigned, not appended: the bytes of earlier events are dropped, and those events count only
    // through highSurrogate.
    for (const EventCase& event : c.events)
      bytes = terminalBytesOfEvent(eventOf(event), highSurrogate);
    EXPECT_EQ(escaped(bytes), escaped(c.expected)) << c.what;
  }
  KEY_EVENT_RECORD held = eventOf({"", 'A', 30, L'a', 0, {}});
  // One record can stand for several presses; a count of 3 must give the character three times.
  held.wRepeatCount = 3;
  wchar_t highSurrogate = 0;
  EXPECT_EQ(terminalBytesOfEvent(held, highSurrogate), "aaa") << "a key held down";
}

// Records of keys: a character as a key-down and its key-up; wine's form of a terminal's ESC and
// the character after it, Alt held over that character.
INPUT_RECORD keyRecord(bool down, WORD virtualKey, WORD scan, wchar_t character, DWORD state) {
  // The record holds a union, and EventType tells which member is valid, so it has to be set along
  // with KeyEvent.
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent = eventOf({"", virtualKey, scan, character, state, {}, down});
  return record;
}
// Virtual key and scan code are 0, which is why keys from this text are expected with scan 0, as
// in {'a', 0}. The cast keeps a byte from 0x80 up from turning into a negative, hence wrong, wide
// character.
std::vector<INPUT_RECORD> typed(std::string_view characters) {
  std::vector<INPUT_RECORD> records;
  for (const char c : characters) {
    records.push_back(keyRecord(true, 0, 0, static_cast<unsigned char>(c), 0));
    records.push_back(keyRecord(false, 0, 0, static_cast<unsigned char>(c), 0));
  }
  return records;
}
// Stands for ESC followed by c, in four records: Alt down, c down, c up, Alt up. No record carries
// character 27, so a filter looking just for that code would miss the sequence.
std::vector<INPUT_RECORD> escapedByWine(char c) {
  return {keyRecord(true, VK_MENU, 56, 0, alt), keyRecord(true, 0, 0, c, alt),
          keyRecord(false, 0, 0, c, alt), keyRecord(false, VK_MENU, 56, 0, 0)};
}
// Keeps the order of the parts, so one answer can be pieced together from wine's form and plain
// typed text.
std::vector<INPUT_RECORD> joined(std::initializer_list<std::vector<INPUT_RECORD>> parts) {
  std::vector<INPUT_RECORD> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// After the start's wait an answer is taken out of what is read as keys; whatever a user types
// stays, a sequence that makes a key and one cut short included.
TEST(ConsoleKeyEventTest, AnswersAreTakenOutOfTheEventsAndTypedKeysStay) {
  // paletteAsked defaults to false; the row with a palette answer to be removed sets it, since
  // without it ESC ] counts as typed.
  struct AnswersCase {
    const char* what;
    std::vector<INPUT_RECORD> records;
    std::vector<Key> keys;
    bool paletteAsked = false;
  };
  // The scan code tells how a key was built: 0 for those made by typed, 1 and 45 for the Esc and x
  // given as full key presses.
  const Key a{'a', 0}, b{'b', 0}, esc{27, 1}, x{'x', 45}, capitalA{'A', 0};
  // In the palette row \a ends the answer and the a after it is a typed key that must survive;
  // likewise the b after 4c in the attributes row.
  const AnswersCase cases[] = {
      {"the attributes' answer as wine's console gives it, between keys",
       joined({typed("a"), escapedByWine('['), typed("?1;2c"), typed("b")}),
       {a, b}},
      {"the same as a terminal's bytes", joined({typed("a\x1b[?62;4cb")}), {a, b}},
      {"the kitty graphics protocol's status",
       joined({escapedByWine('_'), typed("Gi=31;EINVAL"), escapedByWine('\\'), typed("a")}),
       {a}},
      {"two answers in a row", joined({typed("\x1b[?62c\x1b[?62c")}), {}},
      {"Esc typed, then a letter",
       {keyRecord(true, VK_ESCAPE, 1, 27, 0), keyRecord(true, 'X', 45, L'x', 0)},
       {esc, x}},
      {"Esc typed alone", {keyRecord(true, VK_ESCAPE, 1, 27, 0)}, {esc}},
      {"ESC [ A makes a key: typed", joined({typed("\x1b[A")}), {{27, 0}, {'[', 0}, capitalA}},
      {"a palette entry's colour, once the palette was asked for",
       joined({typed("\x1b]4;240;rgb:12/34/56\aa")}),
       {a},
       true},
      {"the same before: ESC ] is Alt+], and the rest typed",
       joined({typed("\x1b]4\a")}),
       {{27, 0}, {']', 0}, {'4', 0}, {7, 0}}},
      {"the cell's size in pixels, between keys", joined({typed("a\x1b[6;24;12ta")}), {a, a}},
      {"an answer cut short is kept as typed",
       joined({typed("\x1b[?6")}),
       {{27, 0}, {'[', 0}, {'?', 0}, {'6', 0}}},
  };
  for (const AnswersCase& c : cases) {
    std::vector<Key> keys;
    // KeyEvent is read without a look at EventType because keyRecord made the input records.
    // Key-ups left in the result give no key and drop out here.
    for (const INPUT_RECORD& record : withoutAnswers(c.records, c.paletteAsked))
      if (const auto key = keyOfEvent(record.Event.KeyEvent)) keys.push_back(*key);
    // Joining the keys into one line checks their number and order in a single comparison.
    std::ostringstream got, expected;
    for (const Key& key : keys) got << shown(key) << ' ';
    for (const Key& key : c.keys) expected << shown(key) << ' ';
    EXPECT_EQ(got.str(), expected.str()) << c.what;
  }
  // Shared by both calls below, to show that the later one adds to it.
  vt::KeyDecoder::Replies told;
  // The two answers come in different forms, the first as plain bytes and the second with wine's
  // Alt for its ESC. The 4 among the attributes is what announces sixel.
  withoutAnswers(joined({typed("\x1b]4;241;rgb:12/34/56\aa"), escapedByWine('['), typed("?62;4c")}),
                 true, &told);
  EXPECT_TRUE(told.deviceAttributes && told.sixel) << "what the answers taken out told";
  // Two hex digits widen to sixteen bits by repeating: 0x12 becomes 0x1212.
  EXPECT_EQ(told.palette[241], (vt::EntryColour{0x1212, 0x3434, 0x5656}));
  withoutAnswers(joined({typed("\x1b[6;24;12t")}), false, &told);
  // The answer gives height before width, 24 then 12, while CellPixels takes the width first.
  EXPECT_EQ(told.cellPixels, (vt::CellPixels{12, 24})) << "the cell told late";
  EXPECT_TRUE(told.sixel) << "what was told before stays";
}

}  // namespace
}  // namespace tindre::platform::windows
