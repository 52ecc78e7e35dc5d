#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/vt/start_queries.h"
#include "platform/windows/console_key_source.h"
#include "platform/windows/console_restore.h"

namespace tindre::platform::windows {
namespace {

INPUT_RECORD keyRecord(bool down, WORD repeat, WORD virtualKey, WORD scan, wchar_t character,
                       DWORD state = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.wVirtualScanCode = scan;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// A terminal's bytes as the console gives them in its terminal mode: a key-down without a key
// code for each character.
std::vector<INPUT_RECORD> charactersOf(std::string_view bytes) {
  std::vector<INPUT_RECORD> records;
  for (const char byte : bytes)
    records.push_back(keyRecord(true, 1, 0, 0, static_cast<unsigned char>(byte)));
  return records;
}

std::vector<INPUT_RECORD> joined(std::initializer_list<std::vector<INPUT_RECORD>> parts) {
  std::vector<INPUT_RECORD> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

INPUT_RECORD resizeRecord() {
  INPUT_RECORD record{};
  record.EventType = WINDOW_BUFFER_SIZE_EVENT;
  record.Event.WindowBufferSizeEvent.dwSize = {100, 40};
  return record;
}

// A console of the test's own: its input buffer is filled with WriteConsoleInputW.
class ConsoleKeyReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AllocConsole();  // fails harmlessly when the process has one already
    input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(input_, INVALID_HANDLE_VALUE) << "no console input buffer";
    FlushConsoleInputBuffer(input_);
  }
  void TearDown() override {
    if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  }
  void type(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
  }
  // The keys taken up to the sentinel the test types last. The terminal under wine's console now
  // and then adds a code 0 of its own after the test's events; what follows the sentinel is not
  // the test's.
  std::vector<Key> drain(ConsoleKeySource& keys) {
    type({keyRecord(true, 1, VK_F10, 68, 0, LEFT_ALT_PRESSED)});
    std::vector<Key> taken;
    while (const auto key = keys.takeKey()) {
      if (*key == Key{0, 113}) return taken;
      taken.push_back(*key);
    }
    ADD_FAILURE() << "the sentinel never came";
    return taken;
  }

  HANDLE input_ = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleKeyReaderTest, KeyDownsAreTakenInOrderWithTheirRepeats) {
  int resizes = 0;
  ConsoleKeySource keys(input_, [&] { ++resizes; });
  EXPECT_EQ(keys.takeKey(), std::nullopt) << "nothing typed";
  type({keyRecord(true, 1, 'A', 30, L'a'), keyRecord(false, 1, 'A', 30, L'a'),
        keyRecord(true, 1, VK_SHIFT, 42, 0, SHIFT_PRESSED), resizeRecord(),
        keyRecord(true, 3, VK_LEFT, 75, 0, ENHANCED_KEY), keyRecord(true, 1, VK_RETURN, 28, 13)});
  const std::vector<Key> expected = {{'a', 30}, {0, 75}, {0, 75}, {0, 75}, {13, 28}};
  EXPECT_EQ(drain(keys), expected);
  EXPECT_EQ(resizes, 1);
}

TEST_F(ConsoleKeyReaderTest, TypedAheadKeysAreDiscarded) {
  ConsoleKeySource keys(input_, [] {});
  type({keyRecord(true, 1, 'A', 30, L'a'), keyRecord(true, 1, 'B', 48, L'b')});
  ASSERT_EQ(keys.takeKey(), std::optional<Key>(Key{'a', 30}));
  keys.discardTypedAhead();
  EXPECT_EQ(keys.takeKey(), std::nullopt);
}

TEST_F(ConsoleKeyReaderTest, AWaitEndsWhenAKeyIsTyped) {
  ConsoleKeySource keys(input_, [] {});
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    type({keyRecord(true, 1, 'Z', 44, L'z')});
  });
  keys.waitForKey();
  typist.join();
  EXPECT_EQ(keys.takeKey(), std::optional<Key>(Key{'z', 44}));
}

// The console queues no key for Ctrl+Break, only its control event: the services' handler notes
// it on a thread of its own, and a wait wakes for it, after the keys typed before it. (Wine hands
// a generated event to the whole console, which would end the suite, so the handler's note is
// made here as the handler makes it.)
TEST_F(ConsoleKeyReaderTest, CtrlBreaksControlEventIsTheBreakKey) {
  ConsoleKeySource keys(input_, [] {});
  type({keyRecord(true, 1, 'A', 30, L'a')});
  std::thread handler([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    noteControlKey(keys::CtrlBreak);
  });
  ASSERT_EQ(keys.takeKey(), std::optional<Key>(Key{'a', 30}));
  keys.waitForKey();
  handler.join();
  const std::vector<Key> expected = {keys::CtrlBreak};
  EXPECT_EQ(drain(keys), expected);
  EXPECT_EQ(keys.takeKey(), std::nullopt) << "taken once";
}

DWORD inputMode(HANDLE input) {
  DWORD mode = 0;
  GetConsoleMode(input, &mode);
  return mode;
}

// The start's queries go to the terminal behind wine's console, which here answers nothing; the
// answer of a console that has one is put in the input as it would come, with keys around it.
TEST_F(ConsoleKeyReaderTest, TheStartsAnswersAreReadFromTheInputAndTheKeysTypedMeanwhileKept) {
  struct AnswerCase {
    const char* what;
    std::vector<INPUT_RECORD> typed;
    bool kittyGraphics, sixel;
    std::vector<Key> keys;
    bool paletteTold = false;  // entries 240 and 255, asked for with the rest
  };
  // The decoder gives a character the scan code of none: a terminal sends none.
  const Key a{'a', 0}, b{'b', 0}, up{0, 72}, left{0, 75};
  const AnswerCase cases[] = {
      {"Windows Terminal's answer, with an Up in terminal bytes before it",
       joined({charactersOf("a\x1b[A\x1b[?61;4;6;7;14;21;22;23;24;28;32;42c"), charactersOf("b")}),
       false,
       true,
       {a, up, b}},
      {"wine's console gives the answer's ESC as Alt on the next character, a Left as its key",
       joined({charactersOf("a"),
               {keyRecord(true, 1, VK_LEFT, 75, 0, ENHANCED_KEY)},
               {keyRecord(true, 1, VK_MENU, 56, 0, LEFT_ALT_PRESSED),
                keyRecord(true, 1, VK_OEM_4, 26, L'[', LEFT_ALT_PRESSED),
                keyRecord(false, 1, VK_OEM_4, 26, L'[', LEFT_ALT_PRESSED)},
               charactersOf("?62;4cb")}),
       false,
       true,
       {a, left, b}},
      {"the kitty graphics protocol's OK before the attributes",
       charactersOf("\x1b_Gi=31;OK\x1b\\\x1b[?62c"),
       true,
       false,
       {}},
      {"the console's own answer, without 4", charactersOf("\x1b[?1;0c"), false, false, {}},
      {"the palette entries' colours, then the attributes",
       charactersOf("\x1b]4;240;rgb:1212/3434/5656\x1b\\\x1b]4;255;rgb:ff/ff/ff\a\x1b[?62;4c"),
       false,
       true,
       {},
       true},
  };
  for (const AnswerCase& c : cases) {
    ConsoleKeySource keys(input_, [] {});
    const DWORD before = inputMode(input_);
    type(c.typed);
    const auto replies =
        keys.askAtStart(GetStdHandle(STD_OUTPUT_HANDLE), {.graphics = true, .pictureEntries = true},
                        vt::startAnswerBound);
    ASSERT_TRUE(replies) << c.what << ": the console could not be asked";
    EXPECT_TRUE(replies->deviceAttributes) << c.what;
    EXPECT_EQ(replies->kittyGraphics, c.kittyGraphics) << c.what;
    EXPECT_EQ(replies->sixel, c.sixel) << c.what;
    if (c.paletteTold) {
      EXPECT_EQ(replies->palette[240], (vt::EntryColour{0x1212, 0x3434, 0x5656})) << c.what;
      EXPECT_EQ(replies->palette[255], (vt::EntryColour{0xFFFF, 0xFFFF, 0xFFFF})) << c.what;
    } else {
      EXPECT_FALSE(replies->palette[240]) << c.what;
    }
    EXPECT_EQ(drain(keys), c.keys) << c.what;
    EXPECT_EQ(inputMode(input_), before) << c.what << ": the input's mode put back";
  }
}

// Nothing answers here: the wait ends at its bound, and what was partial then is settled, so
// that nothing of an answer is read as keys afterwards, and an Esc typed meanwhile is the key.
TEST_F(ConsoleKeyReaderTest, AConsoleThatAnswersNothingLeavesNoKeysButThoseTyped) {
  struct SilentCase {
    const char* what;
    std::string typed;
    std::vector<Key> keys;
  };
  const SilentCase cases[] = {
      {"nothing at all", "", {}},
      {"an answer cut short", "\x1b[?62;4", {}},
      {"an Esc typed alone", "\x1b", {keys::Esc}},
  };
  for (const SilentCase& c : cases) {
    ConsoleKeySource keys(input_, [] {});
    const DWORD before = inputMode(input_);
    type(charactersOf(c.typed));
    const auto replies =
        keys.askAtStart(GetStdHandle(STD_OUTPUT_HANDLE), {.graphics = true}, vt::startAnswerBound);
    ASSERT_TRUE(replies) << c.what << ": the console could not be asked";
    EXPECT_FALSE(replies->deviceAttributes) << c.what;
    EXPECT_FALSE(replies->sixel) << c.what;
    EXPECT_EQ(drain(keys), c.keys) << c.what;
    EXPECT_EQ(inputMode(input_), before) << c.what << ": the input's mode put back";
    EXPECT_FALSE(inputModeRemembered()) << c.what << ": nothing left for the emergency restore";
  }
}

// The attributes' answer after the bound, the palette entries' before it: they are no keys, and
// what they told is told once, at the next wait for a key.
TEST_F(ConsoleKeyReaderTest, AnswersAfterTheBoundAreNoKeysAndAreToldAtTheNextWait) {
  ConsoleKeySource keys(input_, [] {});
  std::vector<vt::KeyDecoder::Replies> told;
  keys.onLateAnswers([&told](const vt::KeyDecoder::Replies& replies) { told.push_back(replies); });
  const auto replies =
      keys.askAtStart(GetStdHandle(STD_OUTPUT_HANDLE), {.graphics = true, .pictureEntries = true},
                      vt::startAnswerBound);
  ASSERT_TRUE(replies);
  ASSERT_FALSE(replies->deviceAttributes) << "nothing answers here";
  type(joined({charactersOf("a\x1b]4;240;rgb:1212/3434/5656\x1b\\"), charactersOf("b"),
               charactersOf("\x1b[?62;4cc")}));
  const Key a{'a', 0}, b{'b', 0}, c{'c', 0};
  EXPECT_EQ(drain(keys), (std::vector<Key>{a, b, c}));
  EXPECT_TRUE(told.empty()) << "told from a wait only";
  keys.waitForKeyAtMost(std::chrono::milliseconds(0));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].deviceAttributes);
  EXPECT_TRUE(told[0].sixel);
  EXPECT_EQ(told[0].palette[240], (vt::EntryColour{0x1212, 0x3434, 0x5656}));
  type(charactersOf("\x1b[?62;4c"));  // asked again, answered again
  EXPECT_EQ(drain(keys), std::vector<Key>{});
  keys.waitForKeyAtMost(std::chrono::milliseconds(0));
  EXPECT_EQ(told.size(), 1u) << "told once";
}

}  // namespace
}  // namespace tindre::platform::windows
