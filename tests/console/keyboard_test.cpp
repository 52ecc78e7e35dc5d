// The key poll and key wait over a fake key queue and over redirected bytes.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/run_time_error.h"
#include "support/fake_console.h"
#include "support/fake_display.h"
#include "support/fake_key_source.h"

namespace tindre {
namespace {

using platform::Key;
namespace keys = platform::keys;
namespace scan = platform::scan;
namespace control = platform::control;
using testing::FakeConsole;
using testing::FakeDisplay;
using testing::FakeKeySource;

using namespace std::string_literals;

// GoogleTest builds a new fixture for each test, so keys, counters and screen state never carry
// over. The members are constructed in the order written: the screen takes the display and
// console, and the keyboard takes the key source, console and screen, so it has to stay last.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.setMode(12); }

  FakeDisplay display;
  FakeConsole console;
  // Shares its name with the namespace alias. "keys::Enter" still finds the namespace, because
  // lookup before "::" skips variables, while "keys.type" means this member.
  FakeKeySource keys;
  TextScreen screen{display, console};
  Keyboard keyboard{&keys, console, screen};
};

TEST_F(KeyboardTest, EachPollTakesOneKeyAndGivesItsText) {
  struct Case {
    const char* name;
    Key key;
    std::string text;
  };
  // The "s" suffix keeps the leading NUL of the two-byte texts; a plain literal would end there
  // and turn "\0H" into an empty string. With a nonzero scan code, 224 and 240 act as a cursor
  // block prefix, but 224 with scan code 0 is the character itself.
  const std::vector<Case> cases{
      {"F1", keys::extended(scan::F1), "\0;"s},
      {"Enter", keys::Enter, "\r"},
      {"Ctrl+C is a character", {control::CtrlC, scan::AltC}, "\x03"},
      {"Ctrl+Break", keys::CtrlBreak, ""},
      {"code 253", {253, 0}, ""},
      {"code 254", {254, 0}, "\xFE"},
      {"cursor block Up", {224, scan::Up}, "\0H"s},
      {"cursor block Down as 240", {240, scan::Down}, "\0P"s},
      {"the typed character 224", {224, 0}, "\xE0"},
      {"a character whatever its scan code", {'a', scan::AltA}, "a"},
      {"Ctrl+2", keys::extended(scan::Ctrl2), "\0\x03"s},
      {"Shift+Tab", keys::extended(scan::ShiftTab), "\0\x0F"s},
      {"Alt+P", keys::extended(scan::AltP), "\0\x19"s},
      {"Alt+M", keys::extended(scan::AltM), "\0\x32"s},
      {"Del", keys::extended(scan::Del), "\0\x53"s},
      {"Ctrl+PgUp", keys::extended(scan::CtrlPgUp), "\0\x84"s},
      {"Alt+F12", keys::extended(scan::AltF12), "\0\x8C"s},
      {"Esc's scan code alone", keys::extended(scan::Esc), ""},
      {"scan 14", {0, 14}, ""},
      {"scan 26", {0, 26}, ""},
      {"scan 39", {0, 39}, ""},
      {"scan 51", {0, 51}, ""},
      {"scan 58", {0, 58}, ""},
      {"scan 70", {0, 70}, ""},
      {"scan 74", {0, 74}, ""},
      {"scan 76", {0, 76}, ""},
      {"scan 78", {0, 78}, ""},
      {"scan 141", {0, 141}, ""},
      // No text can stand for a character the font lacks: the poll takes it and gives nothing.
      {"a character code page 437 lacks", keys::Unrepresentable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces whatever the last case left. The 'z' behind the key shows that a poll without a
    // text still takes its key, and does not go on to the next one.
    keys.keys = {c.key, {'z', 44}};
    EXPECT_EQ(keyboard.pollKey(), c.text);
    EXPECT_EQ(keys.keys.size(), 1u) << "one key taken, even when it yields nothing";
  }
  // An empty queue gives the same "" as a key without a text. The zero counts also cover the loop
  // above: no poll waited, drew or flushed.
  keys.keys.clear();
  EXPECT_EQ(keyboard.pollKey(), "");
  EXPECT_EQ(keys.waits, 0);
  EXPECT_EQ(display.glyphsDrawn, 0);
  EXPECT_EQ(display.flushes, 0);
}

TEST_F(KeyboardTest, WaitKeyFlushesWaitsAndGivesThePairWithThe101KeyRule) {
  for (const auto& [typed, given] : std::vector<std::pair<Key, Key>>{
           {{224, scan::Left}, keys::extended(scan::Left)},
           {keys::CtrlBreak, keys::CtrlBreak},
           {{253, 0}, {253, 0}},
           {{224, 0}, {224, 0}},
           // A wait for any key takes a character the font lacks as a key.
           {keys::Unrepresentable, keys::Unrepresentable}}) {
    // Stays -1 if the hook never runs, which makes the flush check below fail as well.
    int flushesSeen = -1;
    // The binding is copied under its own name because C++17 lambdas cannot capture a structured
    // binding directly.
    keys.onStarved = [&, typed = typed] {
      flushesSeen = display.flushes;
      keys.keys.push_back(typed);
    };
    const int flushesBefore = display.flushes;
    EXPECT_EQ(keyboard.waitKey(), given);
    EXPECT_GT(flushesSeen, flushesBefore) << "the screen is sent before the wait";
  }
}

TEST_F(KeyboardTest, TheKeyLookedAtIsNotLost) {
  EXPECT_FALSE(keyboard.keyWaiting());
  keys.type('a');
  keys.type('b');
  EXPECT_TRUE(keyboard.keyWaiting());
  EXPECT_TRUE(keyboard.keyWaiting());
  EXPECT_EQ(keyboard.pollKey(), "a");
  EXPECT_TRUE(keyboard.keyWaiting());
  EXPECT_EQ(keyboard.waitKey(), (Key{'b', 0}));
  EXPECT_EQ(keys.waits, 0);

  keys.type('c');
  ASSERT_TRUE(keyboard.keyWaiting());
  keyboard.awaitInput();  // a key is there: no wait
  EXPECT_EQ(keys.waits, 0);
  // The look above may already have moved 'c' out of the queue, so the discard has to drop that
  // key as well as what the source holds.
  keyboard.discardTypedAhead();
  EXPECT_EQ(keys.discards, 1);
  EXPECT_FALSE(keyboard.keyWaiting());
  EXPECT_EQ(keyboard.pollKey(), "");
}

TEST_F(KeyboardTest, AwaitInputSendsTheScreenAndBlocksUntilAKeyMayBeThere) {
  keys.onStarved = [&] { keys.type('k'); };
  keyboard.awaitInput();
  EXPECT_EQ(keys.waits, 1);
  EXPECT_EQ(display.flushes, 1);
  // The wait left the key in place for this poll.
  EXPECT_EQ(keyboard.pollKey(), "k");
}

struct EndOfInput {};

FakeConsole redirectedConsole() {
  FakeConsole console;
  console.inputIsConsole = false;
  return console;
}

class RedirectedKeyboardTest : public ::testing::Test {
 protected:
  FakeDisplay display;
  // The flag is set before the screen and keyboard are constructed; SetUp would run only after
  // their constructors.
  FakeConsole console = redirectedConsole();
  TextScreen screen{display, console};
  Keyboard keyboard{nullptr, console, screen};
};

TEST_F(RedirectedKeyboardTest, EachPollTakesOneByteOfStandardInput) {
  // Eight bytes for eight polls. Here 254 gives NUL plus 254 and 253 gives itself, unlike the key
  // queue, where 254 is a single character and 253 gives nothing.
  console.feed("a\0\xFD\r\xFE;\xFE\xFE"s);
  // 254 takes no byte after it along: each poll, exactly one byte.
  const std::vector<std::string> polls{"a",       "\0"s, "\xFD",    "\r",
                                       "\0\xFE"s, ";",   "\0\xFE"s, "\0\xFE"s};
  for (const std::string& expected : polls) EXPECT_EQ(keyboard.pollKey(), expected);
  EXPECT_TRUE(console.input.empty());
}

TEST_F(RedirectedKeyboardTest, TheEndOfTheInputEndsTheProgram) {
  console.feed("x");
  int ends = 0;
  // Throwing gets control out of the poll, and the separate type tells this exit from a run-time
  // error.
  keyboard.setEndOfInputHandler([&] {
    ++ends;
    throw EndOfInput{};
  });
  EXPECT_EQ(keyboard.pollKey(), "x");
  EXPECT_THROW(keyboard.pollKey(), EndOfInput);
  // Reaching the end is not remembered: new bytes are read again, and the next end calls the
  // handler a second time.
  console.feed("\xFE");
  EXPECT_EQ(keyboard.pollKey(), "\0\xFE"s) << "254 as the last byte is a key of its own";
  EXPECT_THROW(keyboard.pollKey(), EndOfInput);
  EXPECT_EQ(ends, 2);
}

TEST_F(RedirectedKeyboardTest, WithoutAnEndHandlerTheEndIsAnErrorNotAnEndlessPoll) {
  try {
    keyboard.pollKey();
    ADD_FAILURE() << "the poll returned";
  } catch (const RunTimeError& failure) {
    EXPECT_EQ(failure.code(), error::InputPastEndOfFile);
  }
}

TEST(CompareTexts, BytesCompareUnsignedAndAPrefixComesFirst) {
  struct Case {
    std::string a, b;
    int sign;
  };
  // As signed chars, "\x80" would be -128 and sort before "a" (97); unsigned it is 128 and sorts
  // after. The NUL cases show that length counts, since a comparison stopping at NUL would find
  // them equal.
  const std::vector<Case> cases{
      {"\0"s, "", 1},  {"", "\0"s, -1},  {"", "", 0},      {"ab", "ab", 0},
      {"ab", "b", -1}, {"abc", "ab", 1}, {"\x80", "a", 1}, {"a\xFF", "a\x01", 1},
  };
  for (const Case& c : cases) {
    const int result = compareTexts(c.a, c.b);
    // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1: a result of 31 becomes
    // 1 - 0 = 1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace tindre
