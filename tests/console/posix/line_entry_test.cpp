// Line entry driven by keys: the editing verbs, the drawing across rows, conversion and the break.
#include "console/line_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/console_end_services.h"
#include "files/file_channel.h"
#include "platform/posix/posix_file_system.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "support/fake_console.h"
#include "support/fake_display.h"
#include "support/fake_key_source.h"

namespace tindre {
namespace {

using platform::CursorShape;
using platform::Key;
using testing::FakeConsole;
using testing::FakeDisplay;
using testing::FakeKeySource;

namespace scan = platform::scan;
namespace control = platform::control;
using platform::keys::extended;

// Scan code 0 makes a key that is told by its character code alone. The edit table also gives some
// of these codes with a letter's scan code, such as Backspace with AltH, because both forms have
// to act alike.
constexpr Key ctrl(std::uint8_t code) {
  return {code, 0};
}

constexpr Key Enter = platform::keys::Enter, Backspace = platform::keys::Backspace,
              Tab = platform::keys::Tab, Esc = platform::keys::Esc;
constexpr Key Home = extended(scan::Home), Left = extended(scan::Left),
              Right = extended(scan::Right), End = extended(scan::End), Ins = extended(scan::Ins),
              Del = extended(scan::Del), CtrlLeft = extended(scan::CtrlLeft),
              CtrlRight = extended(scan::CtrlRight), CtrlEnd = extended(scan::CtrlEnd);
// Ctrl with a letter brings the letter key's scan code, the one Alt with that letter gives alone.
constexpr Key CtrlT = ctrl(control::CtrlT), CtrlC{control::CtrlC, scan::AltC},
              CtrlBreak = platform::keys::CtrlBreak;

// Keys as a test writes them: texts of character keys and single keys, in order.
struct Stroke {
  // The constructors stay implicit so that one braced list can mix literals, strings and Keys.
  // This overload is needed because a literal would otherwise take two user-defined conversions,
  // to std::string and then to Stroke, and the language applies only one.
  Stroke(const char* text) : Stroke(std::string(text)) {}
  Stroke(const std::string& text) {
    // The cast keeps codes above 127 intact where char is signed, and the braces would reject the
    // narrowing without it. Control characters in a text become keys as well: "\b" gives {8, 0}
    // and "\r" gives {13, 0}, which the redirected-output cases use.
    for (const char c : text) keys.push_back({static_cast<std::uint8_t>(c), 0});
  }
  Stroke(Key key) : keys{key} {}
  std::vector<Key> keys;
};

// Flattens the list into one run of keys and keeps the order: strokes({"ab", Home, Ins}) gives
// four keys, a, b, Home and Ins. An empty text adds nothing.
std::vector<Key> strokes(std::initializer_list<Stroke> list) {
  std::vector<Key> keys;
  for (const Stroke& stroke : list) keys.insert(keys.end(), stroke.keys.begin(), stroke.keys.end());
  return keys;
}

// Sets both flags before the console goes into Rig's initializer list, so they already hold when
// the screen and the keyboard are built on it.
FakeConsole consoleWith(bool inputIsConsole, bool outputIsConsole) {
  FakeConsole console;
  console.inputIsConsole = inputIsConsole;
  console.outputIsConsole = outputIsConsole;
  return console;
}

// What the user saw while the program waited for a key.
struct Seen {
  FakeDisplay::Cursor cursor;
  // Index 0 stays empty so that an index is the screen's own row number, 1 to 30.
  std::array<std::string, 31> rows;  // 1-based
  // Both counts are the display's running totals at that moment. What one batch caused is the
  // difference between two neighbouring snapshots.
  int bells = 0;
  int glyphsDrawn = 0;
};

// The components wired as the tool wires them, over a fake display, key queue and console.
class Rig {
 public:
  // With redirected input the keyboard gets a null key source, so such a test feeds bytes to the
  // console and does not queue keys.
  explicit Rig(bool inputIsConsole = true, bool outputIsConsole = true)
      : console(consoleWith(inputIsConsole, outputIsConsole)),
        keyboard(inputIsConsole ? &keys : nullptr, console, screen) {
    // The rows and columns expected below rest on this mode: text wraps after column 80, the
    // scroll band ends at row 29, and row 30 lies outside it.
    screen.setMode(12);
  }

  // Types the first batch of keys at once; each time the editor then waits, what is shown is
  // kept and the next batch is typed, and after the last one Enter (or, at the wait for a key
  // after a break, that key).
  void typeInBatches(std::vector<std::vector<Key>> batches) {
    // Starts the script afresh, so one Rig can serve several entries in turn, each with its own
    // batches and its own Enter. At least one batch is required, because the first is queued
    // without a check; that batch may be empty.
    batches_ = std::move(batches);
    next_ = 0;
    enterTyped_ = false;
    seen.clear();
    typeNextBatch();
    // The callback runs while the entry is still inside its call, so a test reads the snapshots
    // after the entry has returned. It holds this, so the Rig must stay where it was built.
    keys.onStarved = [this] {
      // The snapshot comes before new keys are queued, so seen[i] shows the effect of batch i and
      // nothing later. With two batches, seen[0] follows the first, seen[1] the second, and then
      // Enter is queued.
      seen.push_back(Seen{display.cursor, rowTexts(), display.bells, display.glyphsDrawn});
      if (next_ < batches_.size()) {
        typeNextBatch();
      } else if (!enterTyped_) {
        // Queued once only. A further wait would still be recorded in seen, which is why tests
        // that check the size of seen also notice a wait too many.
        keys.keys.push_back(Enter);
        enterTyped_ = true;
      }
    };
  }

  std::array<std::string, 31> rowTexts() const {
    std::array<std::string, 31> rows;
    for (int row = 1; row <= 30; ++row) rows[row] = display.rowText(row);
    return rows;
  }

  // Runs an entry that ends the program, as main runs the script, and gives the exit status.
  template <class Entry>
  int exitCodeOf(Entry entry) {
    // The tests expect status 0 from a break, so the status alone might not tell an ended program
    // from an entry that simply came back. The flag is set only if entry() returns, and it makes
    // that case a failure.
    bool returned = false;
    const int status = programEnd.run([&] {
      entry();
      returned = true;
    });
    if (returned) ADD_FAILURE() << "the entry returned";
    return status;
  }

  // Members are built in the order of declaration and destroyed in reverse. The screen takes the
  // display and the console, the keyboard takes the key source and the screen, and the entry takes
  // the screen and the keyboard, so each must stand below what it refers to.
  FakeDisplay display;
  FakeConsole console;
  FakeKeySource keys;
  TextScreen screen{display, console};
  Keyboard keyboard;
  platform::posix::PosixFileSystem files;
  FileChannel channels{files};
  ConsoleEndServices endServices{screen, keyboard, channels, console};
  ProgramEnd programEnd{endServices};
  LineEntry entry{screen, keyboard};
  std::vector<Seen> seen;

 private:
  void typeNextBatch() {
    // Needs next_ to be below the number of batches; the callback checks this before it calls. The
    // keys go to the end of the queue, behind whatever has not been read yet.
    const auto& batch = batches_[next_++];
    keys.keys.insert(keys.keys.end(), batch.begin(), batch.end());
  }

  std::vector<std::vector<Key>> batches_;
  std::size_t next_ = 0;
  bool enterTyped_ = false;
};

// ---------------------------------------------------------------------------------------------
// The key table: keys typed at once after the prompt "> ", then the editor waits.

struct EditCase {
  const char* name;
  std::vector<Key> keys;
  std::string line;  // as Enter takes it
  // The prompt "> " takes columns 1 and 2, so the column is 3 plus the cursor's place in the line:
  // after "abc" it is 6, and after Home it is 3.
  int column;        // of the entry cursor on row 1 while the editor waits
  // Whether insert mode is still on at the wait, which the test reads from the cursor's shape.
  bool insert = false;
  // No row of the table sets this, so the default demands silence from each of its keys. The keys
  // that do beep have a test of their own.
  int beeps = 0;
};

// Many rows end by typing a character, which shows where the key left the cursor and whether
// insert mode survived. After "abc", Home, Ins, Ins, the "x" overwrites and gives "xbc"; with
// insert still on it would give "xabc".
const std::vector<EditCase>& editCases() {
  // Tab stops count from the start of the typed line and not from the screen column: after "abc"
  // Tab gives 5 blanks to reach 8, although the prompt has put the cursor in column 6. After 10
  // characters it gives 6 to reach 16, so the cursor stands in column 3 + 16 = 19.
  static const std::vector<EditCase> cases{
      {"printable characters are typed", strokes({"abc"}), "abc", 6},
      {"control codes and high codes are typed",
       strokes({ctrl(1), ctrl(4), ctrl(15), ctrl(16), ctrl(17), ctrl(19), ctrl(22), ctrl(23),
                ctrl(24), ctrl(25), ctrl(26), ctrl(127), ctrl(128), ctrl(254), ctrl(255)}),
       "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\x7f\x80\xfe\xff", 18},
      {"253 is taken and dropped", strokes({"a", ctrl(253), "b"}), "ab", 5},
      {"unnamed extended keys do nothing",
       strokes({"a", extended(74), extended(76), extended(78), "b"}), "ab", 5},
      {"Backspace deletes left", strokes({"abc", Backspace}), "ab", 5},
      {"Ctrl+H deletes left", strokes({"abc", Key{control::Backspace, scan::AltH}}), "ab", 5},
      {"Backspace at the start deletes the first character", strokes({"abc", Home, Backspace}),
       "bc", 3},
      {"Backspace on an empty line does nothing", strokes({Backspace}), "", 3},
      {"Del deletes under the cursor", strokes({"abc", Left, Left, Del}), "ac", 4},
      {"Del at the end does nothing", strokes({"abc", Del}), "abc", 6},
      {"Left then typing overwrites", strokes({"abc", Left, "x"}), "abx", 6},
      {"Ctrl+] is Left", strokes({"abc", ctrl(control::CtrlRightBracket), "x"}), "abx", 6},
      {"Left at the start does nothing", strokes({Left, "x"}), "x", 4},
      {"Right moves over a character", strokes({"abc", Home, Right, "x"}), "axc", 5},
      {"Ctrl+\\ is Right", strokes({"abc", Home, ctrl(control::CtrlBackslash), "x"}), "axc", 5},
      {"Right at the end types a blank", strokes({"ab", Right, "c"}), "ab c", 7},
      {"Right twice at the end types two blanks", strokes({"ab", Right, Right}), "ab  ", 7},
      {"Home", strokes({"abc", Home, "x"}), "xbc", 4},
      {"Ctrl+K is Home", strokes({"abc", ctrl(control::CtrlK), "x"}), "xbc", 4},
      {"End", strokes({"abc", Home, End, "d"}), "abcd", 7},
      {"Ctrl+N is End", strokes({"abc", Home, ctrl(control::CtrlN), "d"}), "abcd", 7},
      {"Ctrl+Left goes to the start of the word", strokes({"one two", CtrlLeft, "T"}), "one Two",
       8},
      {"Ctrl+B over blanks and punctuation",
       strokes({"ab, cd  ", ctrl(control::CtrlB), ctrl(control::CtrlB), "X"}), "Xb, cd  ", 4},
      {"Ctrl+Right goes to the next word", strokes({"one, two", Home, CtrlRight, "T"}), "one, Two",
       9},
      {"Ctrl+F at the last word goes to the end",
       strokes({"ab cd", Home, ctrl(control::CtrlF), ctrl(control::CtrlF), "e"}), "ab cde", 9},
      {"Ctrl+End erases to the end", strokes({"abcdef", Left, Left, Left, CtrlEnd}), "abc", 6},
      {"Ctrl+E erases to the end", strokes({"abcdef", Home, ctrl(control::CtrlE)}), "", 3},
      {"Esc erases the line", strokes({"abc", Esc, "x"}), "x", 4},
      {"Ctrl+U erases the line", strokes({"abc", Left, ctrl(control::CtrlU)}), "", 3},
      {"Ins inserts", strokes({"abc", Home, Ins, "xy"}), "xyabc", 5, true},
      {"Ctrl+R inserts", strokes({"abc", Home, ctrl(control::CtrlR), "x"}), "xabc", 4, true},
      {"Ins twice overwrites again", strokes({"abc", Home, Ins, Ins, "x"}), "xbc", 4},
      {"Left switches insert off", strokes({"abcd", Home, Ins, "x", Left, "y"}), "yabcd", 4},
      {"Home switches insert off", strokes({"abc", Ins, Home, "x"}), "xbc", 4},
      {"End switches insert off", strokes({"abc", Ins, Home, Ins, End, "d"}), "abcd", 7},
      {"Right switches insert off", strokes({"abc", Home, Ins, Right, "x"}), "axc", 5},
      {"Ctrl+Left switches insert off", strokes({"ab cd", Ins, CtrlLeft, "x"}), "ab xd", 7},
      {"Ctrl+Right switches insert off", strokes({"ab cd", Home, Ins, CtrlRight, "x"}), "ab xd", 7},
      {"Ctrl+End switches insert off", strokes({"abc", Home, Ins, CtrlEnd, "x"}), "x", 4},
      {"Esc switches insert off", strokes({"abc", Ins, Esc}), "", 3},
      {"Ctrl+J is ignored and switches insert off",
       strokes({"abc", Home, Ins, ctrl(control::LineFeed), "x"}), "xbc", 4},
      {"Backspace keeps insert", strokes({"abc", Ins, Backspace}), "ab", 5, true},
      {"Del keeps insert", strokes({"abc", Home, Ins, Del, "x"}), "xbc", 4, true},
      {"Tab puts 8 blanks into an empty line", strokes({Tab, "x"}), "        x", 12},
      {"Tab after 3 characters puts 5 blanks", strokes({"abc", Tab, "x"}), "abc     x", 12},
      {"Ctrl+I is Tab, counted from the typed line",
       strokes({"abcdefghij", Key{control::Tab, scan::AltI}}), "abcdefghij      ", 19},
      {"Tab keeps insert", strokes({"ab", Home, Ins, Tab}), "        ab", 11, true},
      {"Tab overwrites in overwrite mode", strokes({"abcdefghij", Home, Tab}), "        ij", 11},
      {"function keys are ignored without a sound",
       strokes({"ab", Home, Ins, extended(scan::F1), extended(scan::F10), extended(scan::F11),
                extended(scan::F12), "x"}),
       "xab", 4, true},
      {"a cursor key of the separate block acts like the keypad key",
       strokes({"abc", Key{224, scan::Home}, "x"}), "xbc", 4},
  };
  return cases;
}

TEST(LineEditorKeys, EachKeyOfTheTable) {
  for (const EditCase& c : editCases()) {
    SCOPED_TRACE(c.name);
    // Each case gets a new Rig, so insert mode, bells and screen contents cannot carry over from
    // the case before.
    Rig rig;
    rig.screen.writeText("> ");
    rig.typeInBatches({c.keys});

    EXPECT_EQ(rig.entry.editLine(), c.line);

    // One batch must lead to exactly one wait. The assertion stops the test here if there was
    // none, since front() below needs an element.
    ASSERT_EQ(rig.seen.size(), 1u);
    const Seen& waiting = rig.seen.front();
    EXPECT_TRUE(waiting.cursor.shown);
    EXPECT_EQ(waiting.cursor.row, 1);
    EXPECT_EQ(waiting.cursor.column, c.column);
    EXPECT_EQ(waiting.cursor.shape, c.insert ? CursorShape::LowerHalf : CursorShape::Block);
    const std::string row = "> " + c.line;
    // The display's row text comes without trailing blanks, so the expected text is cut the same
    // way: "> ab  " becomes "> ab", and an empty line leaves ">". The search always finds
    // something, because ">" is never a blank.
    EXPECT_EQ(waiting.rows[1], row.substr(0, row.find_last_not_of(' ') + 1));
    EXPECT_EQ(waiting.bells, c.beeps);
    // The key acted on last is the Enter queued at the wait, and the cursor has stayed hidden
    // since then.
    EXPECT_FALSE(rig.display.cursor.shown) << "the cursor is hidden before a key is acted on";
  }
}

// The refused key is pressed between Ins and "x" with the cursor on the "a". Had it switched
// insert off, "x" would overwrite and give "xb"; had it moved the cursor, "x" would land
// elsewhere. Only "xab" shows that neither happened.
TEST(LineEditorKeys, RefusedKeysBeepOnceAndChangeNothing) {
  const std::vector<Key> refused{
      extended(scan::Up),       extended(scan::Down),          extended(scan::PgUp),
      extended(scan::PgDn),     extended(scan::CtrlHome),      extended(scan::CtrlPgUp),
      extended(scan::CtrlPgDn), extended(scan::ShiftTab),      extended(scan::CtrlPrtSc),
      extended(scan::Ctrl2),    extended(scan::AltQ),          extended(scan::AltP),
      extended(scan::AltA),     extended(scan::AltL),          extended(scan::AltZ),
      extended(scan::AltM),     extended(scan::Alt1),          extended(scan::AltEquals),
      extended(scan::ShiftF1),  extended(scan::AltF10),        extended(scan::ShiftF11),
      extended(scan::AltF12),   ctrl(control::CtrlG),          ctrl(control::CtrlL),
      ctrl(control::CtrlCaret), ctrl(control::CtrlUnderscore), platform::keys::Unrepresentable};
  for (const Key key : refused) {
    // The codes are converted to int because a uint8_t would be printed as a character.
    SCOPED_TRACE(::testing::Message() << "key " << int(key.character) << "," << int(key.scan));
    Rig rig;
    rig.typeInBatches({strokes({"ab", Home, Ins, key, "x"})});

    EXPECT_EQ(rig.entry.editLine(), "xab");
    EXPECT_EQ(rig.display.bells, 1);
    EXPECT_EQ(rig.seen.front().cursor.shape, CursorShape::LowerHalf) << "insert mode is kept";
  }
}

TEST(LineEditorKeys, EnterTakesTheWholeLineWhereverTheCursorStands) {
  // The key is accepted with the scan code of its constant and also with that of the letter M,
  // since Ctrl+M brings the same character code.
  for (const Key enter : {Enter, Key{control::Enter, scan::AltM}}) {
    Rig rig;
    rig.screen.writeText("> ");
    // The keys are queued directly, without typeInBatches, so the line is ended by the Enter under
    // test and not by the one typeInBatches would add. The cursor is at the start of the line when
    // it arrives.
    for (const Key key : strokes({"abc", Home, enter})) rig.keys.keys.push_back(key);

    EXPECT_EQ(rig.entry.editLine(), "abc");
    EXPECT_EQ(rig.display.rowText(1), "> abc");
    // Two columns of prompt and three of text put the next free column at 6, although Home had
    // left the cursor in column 3.
    EXPECT_EQ(rig.screen.cursorColumn(), 6) << "the cursor goes after the line";
  }
}

// ---------------------------------------------------------------------------------------------
// The pending group, the 255 limit and the redraw.

TEST(LineEditorGroups, TheLimitRefusesAWholeGroupWithOneBeep) {
  struct Case {
    const char* name;
    std::vector<std::vector<Key>> batches;
    std::string line;
    int beeps;
  };
  // The lengths sit right at the limit: 250 + 5 = 255 still fits and 250 + 6 = 256 does not. Tab
  // after 250 characters needs 6 blanks to reach the stop at 256, so it is refused as a whole and
  // not cut to 5.
  const std::string a255(255, 'a'), a250(250, 'a');
  const std::vector<Case> cases{
      {"255 characters, then one more", {strokes({a255}), strokes({"b"})}, a255, 1},
      {"a group that would pass 255 goes in not at all",
       {strokes({a250}), strokes({"bbbbbb"})},
       a250,
       1},
      {"a group that reaches 255 goes in",
       {strokes({a250}), strokes({"bbbbb"})},
       a250 + "bbbbb",
       0},
      {"Right at the end of a full line", {strokes({a255}), strokes({Right})}, a255, 1},
      {"Tab past the limit", {strokes({a250}), strokes({Tab})}, a250, 1},
      {"a group over the limit in insert mode",
       {strokes({a250}), strokes({Home, Ins, "bbbbbb"})},
       a250,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.screen.writeText("> ");
    // The wait between the batches puts the first text into the line before the second arrives.
    // The two therefore never share a group, and only the second can be refused.
    rig.typeInBatches(c.batches);

    EXPECT_EQ(rig.entry.editLine(), c.line);
    EXPECT_EQ(rig.display.bells, c.beeps);
    // "> " and the line fill rows 1 to 4, the rows past it stay empty.
    const std::string shown = "> " + c.line;
    // The longest text is 2 + 255 = 257 characters, which is three full rows and 17 characters in
    // row 4. Row 5 is checked to be empty.
    for (int row = 1; row <= 5; ++row) {
      const std::size_t from = 80 * static_cast<std::size_t>(row - 1);
      // The comparison comes first because substr throws when its start lies past the end: for 252
      // characters, row 5 would start at 320.
      EXPECT_EQ(rig.display.rowText(row), from < shown.size() ? shown.substr(from, 80) : "");
    }
  }
}

TEST(LineEditorGroups, FastTypingIsDrawnOnceAndNotAgain) {
  Rig rig;
  // Building the Rig may already have drawn something, so only the difference from here on counts.
  const int before = rig.display.glyphsDrawn;
  // Two groups of 16 go in as they fill; the last 8 go in before Backspace acts, and the screen
  // is brought up to date once both have acted, so the deleted character is never drawn.
  rig.typeInBatches({strokes({std::string(40, 'x'), Backspace})});

  EXPECT_EQ(rig.entry.editLine(), std::string(39, 'x'));
  // Had the 40th x been drawn and then blanked again, the count would be 41.
  EXPECT_EQ(rig.display.glyphsDrawn - before, 39);
  EXPECT_EQ(rig.display.rowText(1), std::string(39, 'x'));
}

TEST(LineEditorGroups, OnlyFromTheFirstChangedPlaceIsWrittenAgain) {
  struct Case {
    const char* name;
    std::vector<Key> keys;  // after "abcdef" has been typed and shown
    std::string row;
    // Glyphs written by this batch alone, blanks that wipe old characters included.
    int glyphs;
  };
  // The counts run from the first changed place to the end of the longer of the old and new texts.
  // Deleting the "d" of "abcdef" writes "e", "f" and a blank over the old "f", which makes 3;
  // erasing from the "b" on writes 5 blanks. Typing "abc" over "abc" changes nothing and so writes
  // nothing.
  const std::vector<Case> cases{
      {"overwriting one character", strokes({Left, Left, Left, "X"}), "abcXef", 1},
      {"inserting at the start", strokes({Home, Ins, "Y"}), "Yabcdef", 7},
      {"deleting in the middle", strokes({Left, Left, Left, Del}), "abcef", 3},
      {"Backspace at the end", strokes({Backspace}), "abcde", 1},
      {"erasing to the end", strokes({Home, Right, CtrlEnd}), "a", 5},
      {"moving the cursor", strokes({Home, Right, CtrlRight, CtrlLeft}), "abcdef", 0},
      {"overwriting with the same characters", strokes({Home, "abc"}), "abcdef", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.typeInBatches({strokes({"abcdef"}), c.keys});
    rig.entry.editLine();
    ASSERT_EQ(rig.seen.size(), 2u);
    EXPECT_EQ(rig.seen[1].rows[1], c.row);
    // Subtracting the first snapshot takes out the drawing of "abcdef" itself.
    EXPECT_EQ(rig.seen[1].glyphsDrawn - rig.seen[0].glyphsDrawn, c.glyphs);
  }
}

// ---------------------------------------------------------------------------------------------
// A line over the right edge.

TEST(LineEditorRows, ALinePastColumn80GoesOnInTheNextRow) {
  Rig rig;
  rig.screen.writeText("tind:");
  // The prompt's 5 columns and 75 a's fill row 1 exactly, so the 25 b's take columns 1 to 25 of
  // row 2 and the cursor waits in column 26.
  rig.typeInBatches({strokes({std::string(75, 'a') + std::string(25, 'b')})});
  rig.entry.editLine();

  const Seen& waiting = rig.seen.front();
  EXPECT_EQ(waiting.rows[1], "tind:" + std::string(75, 'a'));
  EXPECT_EQ(waiting.rows[2], std::string(25, 'b'));
  EXPECT_EQ(waiting.cursor.row, 2);
  EXPECT_EQ(waiting.cursor.column, 26);
}

// 5 + 75 characters fill the row and nothing is typed beyond it, yet the cursor must already stand
// in column 1 of the next row. From row 29 there is no next row inside the band, so the band
// scrolls once: the line moves up to row 28 and the cursor is in row 29.
TEST(LineEditorRows, AnInsertionPointPastColumn80BeginsTheNextRowAtOnce) {
  for (const int row : {1, 29}) {
    SCOPED_TRACE(row);
    Rig rig;
    rig.screen.locate(row, 1);
    rig.screen.writeText("tind:");
    rig.typeInBatches({strokes({std::string(75, 'a')})});
    rig.entry.editLine();

    const Seen& waiting = rig.seen.front();
    const int lineRow = row == 29 ? 28 : row;  // at the band's bottom the band scrolls
    EXPECT_EQ(waiting.rows[lineRow], "tind:" + std::string(75, 'a'));
    EXPECT_EQ(waiting.cursor.row, lineRow + 1);
    EXPECT_EQ(waiting.cursor.column, 1);
    EXPECT_EQ(rig.display.scrolls, row == 29 ? 1 : 0);
  }
}

// The prompt fills row 29 to its last column, so the typing needs a new row. The band scrolls, the
// prompt moves to row 28, and "ab" takes columns 1 and 2 of row 29.
TEST(LineEditorRows, APromptEndingInColumn80StartsTheTypingOnTheNextRow) {
  Rig rig;
  rig.screen.locate(29, 1);
  rig.screen.writeText(std::string(80, 'p'));
  rig.typeInBatches({strokes({"ab"})});
  EXPECT_EQ(rig.entry.editLine(), "ab");

  EXPECT_EQ(rig.display.rowText(28), std::string(80, 'p'));
  EXPECT_EQ(rig.display.rowText(29), "ab");
  EXPECT_EQ(rig.seen.front().cursor.row, 29);
  EXPECT_EQ(rig.seen.front().cursor.column, 3);
}

TEST(LineEditorRows, TheFirstWaitAfterAPromptThatFillsItsRowShowsTheCursorOnTheNextRow) {
  struct Case {
    int promptRow;
    int cursorRow;
  };
  // From row 5 the cursor simply goes down to row 6. From row 29 the band scrolls instead, so the
  // cursor's row is 29 again.
  for (const Case c : {Case{5, 6}, Case{29, 29}}) {
    SCOPED_TRACE(c.promptRow);
    Rig rig;
    rig.screen.locate(static_cast<std::int16_t>(c.promptRow), 1);
    rig.screen.writeText(std::string(80, 'p'));
    // A single empty batch makes the editor wait before a key has been typed, so the snapshot
    // shows the very first wait.
    rig.typeInBatches({{}});
    EXPECT_EQ(rig.entry.editLine(), "");
    EXPECT_TRUE(rig.seen.front().cursor.shown);
    EXPECT_EQ(rig.seen.front().cursor.row, c.cursorRow);
    EXPECT_EQ(rig.seen.front().cursor.column, 1);
  }
}

// The 78 p's leave columns 79 and 80 for the line. The first two batches fill both with "aa" and
// leave the cursor on the second "a", in column 80. In the third batch "a" goes over itself and
// "Z" is the line's third character, so it needs a new row. The band must scroll before "Z" is
// written, or it would land in row 30.
TEST(LineEditorRows, AChangeThatStartsJustPastColumn80OfRow29ScrollsTheBand) {
  Rig rig;
  rig.screen.locate(29, 1);
  rig.screen.writeText(std::string(78, 'p'));
  // The third batch overwrites the line's second character with itself, so the first change is
  // the place just past column 80.
  rig.typeInBatches({strokes({"a"}), strokes({Home, Ins, "a"}), strokes({Ins, "aZ"})});
  EXPECT_EQ(rig.entry.editLine(), "aaZ");

  const Seen& third = rig.seen.at(2);
  EXPECT_EQ(third.rows[28], std::string(78, 'p') + "aa");
  EXPECT_EQ(third.rows[29], "Z");
  EXPECT_EQ(third.rows[30], "") << "nothing is drawn outside the scroll band";
  EXPECT_EQ(third.cursor.row, 29);
  EXPECT_EQ(third.cursor.column, 2);
}

// The first batch is 5 + 100 columns long and starts in row 29, so the band scrolls and the line
// now starts in row 28. The second batch then uses Home and End, which work only if the remembered
// start of the line has moved up with it.
TEST(LineEditorRows, TheLineScrollsWithTheBandAndIsEditedWhereItNowStands) {
  Rig rig;
  rig.screen.printLine("above");
  rig.screen.locate(29, 1);
  const std::string typed = std::string(75, 'a') + std::string(25, 'b');
  rig.typeInBatches({strokes({typed}), strokes({Home, "Z", End, Backspace})});

  // "Z" replaces the first a and Backspace takes the last b, which leaves "Z", 74 a's and 24 b's.
  // substr(1, 98) gives exactly those 74 + 24 characters.
  EXPECT_EQ(rig.entry.readText("tind:"), "Z" + typed.substr(1, 98));

  const Seen& first = rig.seen[0];
  EXPECT_EQ(first.rows[28], "tind:" + std::string(75, 'a'));
  EXPECT_EQ(first.rows[29], std::string(25, 'b'));
  EXPECT_EQ(first.cursor.row, 29);
  EXPECT_EQ(first.cursor.column, 26);
  const Seen& second = rig.seen[1];
  EXPECT_EQ(second.rows[28], "tind:Z" + std::string(74, 'a'));
  EXPECT_EQ(second.rows[29], std::string(24, 'b'));
  EXPECT_EQ(second.cursor.row, 29);
  EXPECT_EQ(second.cursor.column, 25);
  // After Enter the line scrolls once more for the new line below it.
  EXPECT_EQ(rig.display.rowText(27), "tind:Z" + std::string(74, 'a'));
  EXPECT_EQ(rig.display.rowText(28), std::string(24, 'b'));
  EXPECT_EQ(rig.display.rowText(29), "");
  EXPECT_EQ(rig.screen.cursorRow(), 29);
  EXPECT_EQ(rig.screen.cursorColumn(), 1);
}

TEST(LineEditorRows, LeftAndBackspaceInColumn1OfAContinuationRowGoToColumn80Above) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string row1, row2;
  };
  // There is no prompt, so the 79 a's put "b" in column 80 of row 1 and "c" in column 1 of row 2.
  const std::string a79(79, 'a');
  // Left twice goes from behind "c" onto "c" and then onto "b" in the row above. Left and
  // Backspace instead deletes the "b", which pulls "c" up into column 80 and empties row 2. Both
  // ways end with the cursor in row 1, column 80.
  const std::vector<Case> cases{
      {"Left", strokes({Left, Left}), a79 + "b", "c"},
      {"Backspace", strokes({Left, Backspace}), a79 + "c", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.typeInBatches({strokes({a79 + "bc"}), c.keys});
    rig.entry.editLine();

    ASSERT_EQ(rig.seen.size(), 2u);
    EXPECT_EQ(rig.seen[0].cursor.row, 2);
    EXPECT_EQ(rig.seen[0].cursor.column, 2);
    EXPECT_EQ(rig.seen[1].rows[1], c.row1);
    EXPECT_EQ(rig.seen[1].rows[2], c.row2);
    EXPECT_EQ(rig.seen[1].cursor.row, 1);
    EXPECT_EQ(rig.seen[1].cursor.column, 80);
  }
}

// The line takes rows 1 and 2, and Home puts the cursor back in row 1. Going down one row from the
// cursor would start the next output on top of the line's own second row, so the new line has to
// begin at row 3.
TEST(LineEditorRows, EnterOnAnEarlierRowBeginsTheNewLineBelowTheLinesLastRow) {
  Rig rig;
  rig.typeInBatches({strokes({std::string(100, 'a'), Home})});
  EXPECT_EQ(rig.entry.readText(""), std::string(100, 'a'));
  EXPECT_EQ(rig.seen.front().cursor.row, 1);
  EXPECT_EQ(rig.screen.cursorRow(), 3);
  EXPECT_EQ(rig.screen.cursorColumn(), 1);
}

// ---------------------------------------------------------------------------------------------
// The function-key line.

TEST(LineEditorKeyLine, CtrlTShowsTheKeyLineUntilItIsPressedAgain) {
  const std::string keyLine =
      "1       2       3       4       5       6       7       8       9       10";
  // One Rig serves all three entries, because the point is that the key line stays between them.
  // Each entry calls typeInBatches again to get its own Enter.
  Rig rig;
  rig.typeInBatches({strokes({"a", CtrlT})});
  EXPECT_EQ(rig.entry.readText("x:"), "a");
  EXPECT_EQ(rig.display.rowText(30), keyLine);
  EXPECT_EQ(rig.display.rowText(1), "x:a") << "the line and the cursor are not touched";

  rig.typeInBatches({strokes({"b"})});
  EXPECT_EQ(rig.entry.readText("y:"), "b");
  EXPECT_EQ(rig.display.rowText(30), keyLine) << "the key line outlasts its entry";

  rig.typeInBatches({strokes({CtrlT, "c"})});
  EXPECT_EQ(rig.entry.readText("z:"), "c");
  EXPECT_EQ(rig.display.rowText(30), "");
  // Each entry took one row, so the third prompt is in row 3: showing and removing the key line
  // has cost no row in the band.
  EXPECT_EQ(rig.display.rowText(3), "z:c");
}

// ---------------------------------------------------------------------------------------------
// The entry sequence.

enum class Asked { Text, Integer, Single };

struct RefusalCase {
  const char* typed;
  // Selects the read function and with it the prompt: the Integer case asks with "tind:", the
  // other two with an empty one.
  Asked asked;
  std::vector<std::string> rows;  // from row 1, after "7" has been typed at the second prompt
};

TEST(LineEntrySequence, ARefusedLineIsAskedAgainWithTheRowsAsLaidOut) {
  // A refused line stays, followed by an empty row, the message if there is one, "Redo from
  // start", and the prompt again. 40000 is above 32767, the largest 16-bit integer, and 1E39 is
  // above the largest single, about 3.4E38, so both overflow. "1,5" is refused because it holds
  // two items where one was asked for.
  const std::vector<RefusalCase> cases{
      {"12abc", Asked::Integer, {"tind:12abc", "", "Redo from start", "tind:7"}},
      {"1,5", Asked::Integer, {"tind:1,5", "", "Redo from start", "tind:7"}},
      {"0x1F", Asked::Integer, {"tind:0x1F", "", "Redo from start", "tind:7"}},
      {"40000", Asked::Integer, {"tind:40000", "", "Overflow", "Redo from start", "tind:7"}},
      {"5.5%", Asked::Integer, {"tind:5.5%", "", "Type mismatch", "Redo from start", "tind:7"}},
      {"1E39", Asked::Single, {"1E39", "", "Overflow", "Redo from start", "7"}},
      {"\"a\" b", Asked::Text, {"\"a\" b", "", "Redo from start", "7"}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.typed);
    Rig rig;
    // The "7" is queued together with the refused line, so the keys typed ahead must survive the
    // refusal and answer the second prompt.
    rig.typeInBatches({strokes({c.typed, Enter, "7"})});
    switch (c.asked) {
      case Asked::Integer:
        EXPECT_EQ(rig.entry.readInteger("tind:"), 7);
        break;
      case Asked::Single:
        EXPECT_EQ(rig.entry.readSingle(""), 7.0f);
        break;
      case Asked::Text:
        EXPECT_EQ(rig.entry.readText(""), "7");
        break;
    }
    const int count = static_cast<int>(c.rows.size());
    // The loop goes one row past the expected ones to show that nothing follows the last prompt.
    // The cursor must stand in that empty row.
    for (int row = 1; row <= count + 1; ++row)
      EXPECT_EQ(rig.display.rowText(row), row <= count ? c.rows[row - 1] : "") << "row " << row;
    EXPECT_EQ(rig.screen.cursorRow(), count + 1);
    EXPECT_EQ(rig.screen.cursorColumn(), 1);
  }
}

TEST(LineEntrySequence, EmptyAndBlankLinesGiveZeroOrTheEmptyText) {
  for (const char* typed : {"", "   "}) {
    SCOPED_TRACE(::testing::Message() << '"' << typed << '"');
    Rig rig;
    // Queues three identical lines, one for each of the three reads below.
    for (int i = 0; i < 3; ++i)
      for (const Key key : strokes({typed, Enter})) rig.keys.keys.push_back(key);
    EXPECT_EQ(rig.entry.readInteger("tind:"), 0);
    EXPECT_EQ(rig.entry.readSingle(""), 0.0f);
    EXPECT_EQ(rig.entry.readText("file name?:"), "");
    EXPECT_EQ(rig.display.rowText(4), "");
    // Three accepted entries take one row each and leave the cursor in row 4. A single refusal
    // would have pushed it further down.
    EXPECT_EQ(rig.screen.cursorRow(), 4);
  }
}

TEST(LineEntrySequence, SeveralItemsAreSeparatedByCommas) {
  Rig rig;
  EntryDescription entry;
  entry.prompt = "n";
  // Adds "? " after the prompt, so the rows below begin with "n? ".
  entry.questionMark = true;
  entry.items = {ItemKind::Integer16, ItemKind::Single, ItemKind::Text};
  // Too few items, too many, and semicolons, which separate nothing: each asked again.
  rig.typeInBatches(
      {strokes({"1, 2.5", Enter, "1,2,x,y", Enter, "1;2.5;x", Enter, " 3 , 4.5 ,  hello  "})});

  // Each refused attempt takes three rows: the line, an empty row and "Redo from start". The
  // attempts therefore begin in rows 1, 4 and 7, and the accepted one is in row 10.
  const std::vector<EntryValue> values = rig.entry.read(entry);

  ASSERT_EQ(values.size(), 3u);
  // The values come back in the order of entry.items, and std::get throws if one does not hold the
  // type its item asked for.
  EXPECT_EQ(std::get<std::int16_t>(values[0]), 3);
  EXPECT_EQ(std::get<float>(values[1]), 4.5f);
  // The blanks around an item do not belong to its value, though the row on the screen shows them
  // as typed.
  EXPECT_EQ(std::get<std::string>(values[2]), "hello");
  EXPECT_EQ(rig.display.rowText(1), "n? 1, 2.5");
  EXPECT_EQ(rig.display.rowText(3), "Redo from start");
  EXPECT_EQ(rig.display.rowText(4), "n? 1,2,x,y");
  EXPECT_EQ(rig.display.rowText(6), "Redo from start");
  EXPECT_EQ(rig.display.rowText(7), "n? 1;2.5;x");
  EXPECT_EQ(rig.display.rowText(9), "Redo from start");
  EXPECT_EQ(rig.display.rowText(10), "n?  3 , 4.5 ,  hello");
}

TEST(LineEntrySequence, StayOnLineLeavesTheCursorAfterTheTypedText) {
  Rig rig;
  EntryDescription entry;
  entry.prompt = "a";
  entry.stayOnLine = true;
  entry.items = {ItemKind::Integer16};
  rig.typeInBatches({strokes({"12"})});
  EXPECT_EQ(std::get<std::int16_t>(rig.entry.read(entry).front()), 12);
  EXPECT_EQ(rig.screen.cursorRow(), 1);
  // "a" and "12" take columns 1 to 3, so the cursor is left in column 4 and no new row is begun.
  EXPECT_EQ(rig.screen.cursorColumn(), 4);
}

// ---------------------------------------------------------------------------------------------
// The break.

TEST(LineEntryBreak, BreakShowsBreakRightAfterTheTypedTextAndEnds) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::vector<std::string> rows;  // from row 1, while the end waits for a key
  };
  // With the 5 columns of "tind:" this fills the row exactly, so "*Break*" has to begin in the
  // next one.
  const std::string a75(75, 'a');
  const std::string hitAnyKey = "Hit any key to return to system";
  const std::vector<Case> cases{
      {"Ctrl+C with characters still pending",
       strokes({"ab", CtrlC}),
       {"tind:ab*Break*", hitAnyKey}},
      {"Ctrl+Break with the cursor inside the line",
       strokes({"abcd", Home, CtrlBreak}),
       {"tind:abcd*Break*", hitAnyKey}},
      {"a line that fills its row", strokes({a75, CtrlC}), {"tind:" + a75, "*Break*", hitAnyKey}},
      {"keys typed after the break are dropped",
       strokes({"ab", CtrlC, "cd", Enter}),
       {"tind:ab*Break*", hitAnyKey}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.typeInBatches({c.keys});
    EXPECT_EQ(rig.exitCodeOf([&] { rig.entry.readText("tind:"); }), 0);

    // Keys typed after the break must not count as the key that is waited for. Had "cd" been kept,
    // it would have answered the wait at once and no snapshot would exist.
    ASSERT_EQ(rig.seen.size(), 1u) << "one wait: for the key after the break";
    for (std::size_t row = 1; row <= c.rows.size() + 1; ++row)
      EXPECT_EQ(rig.seen[0].rows[row], row <= c.rows.size() ? c.rows[row - 1] : "");
    EXPECT_EQ(rig.programEnd.currentError(), error::Break);
    EXPECT_TRUE(rig.display.restored);
  }
}

// The break reaches the program through the handler, once the whole line stands on the screen;
// a handler that returns does not let the entry go on.
TEST(LineEntryBreak, TheBreakHandlerRunsWithTheWholeLineShownAndCannotResumeTheEntry) {
  // Home puts the cursor at the start of the line before the break, so the handler's view also
  // shows that the cursor was moved behind the text first. "ef" and Enter would complete the line
  // if the entry went on.
  Rig rig;
  rig.typeInBatches({strokes({"abcd", Home, CtrlC, "ef", Enter})});
  int calls = 0;
  std::string shownAtTheBreak;
  int cursorColumnAtTheBreak = 0;
  rig.entry.setBreakHandler([&] {
    ++calls;
    shownAtTheBreak = rig.display.rowText(1);
    cursorColumnAtTheBreak = rig.screen.cursorColumn();
  });
  EXPECT_EQ(rig.exitCodeOf([&] { rig.entry.readText("tind:"); }), 0);
  EXPECT_EQ(calls, 1);
  // "*Break*" is missing here and present in the later snapshot, so the handler runs before it is
  // written.
  EXPECT_EQ(shownAtTheBreak, "tind:abcd");
  // 5 columns of prompt and 4 of text make 10 the next free column.
  EXPECT_EQ(cursorColumnAtTheBreak, 10) << "the cursor stands after the typed text";
  EXPECT_EQ(rig.programEnd.currentError(), error::Break);
  EXPECT_EQ(rig.seen.at(0).rows[1], "tind:abcd*Break*");
}

// ---------------------------------------------------------------------------------------------
// Redirected standard input and output.

TEST(LineEntryRedirected, StandardInputIsReadByteByByte) {
  struct Case {
    const char* name;
    std::string input;
    std::int16_t value;
    std::string row;
  };
  // Tab after one character gives 7 blanks, and the number is still read as 12, so blanks inside
  // it do not count. The text with 27 is split in two because a hex escape takes in each hex digit
  // that follows, and "\x1b7" would be read as a single code.
  const std::vector<Case> cases{
      {"13 ends the line", "12\r", 12, "tind:12"},
      {"10 is ignored", "1\n2\r", 12, "tind:12"},
      {"8 deletes", "13\b4\r", 14, "tind:14"},
      {"27 erases the line",
       "99\x1b"
       "7\r",
       7, "tind:7"},
      {"9 puts blanks in", "1\t2\r", 12, "tind:1       2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(false, true);
    rig.console.feed(c.input);
    EXPECT_EQ(rig.entry.readInteger("tind:"), c.value);
    EXPECT_EQ(rig.display.rowText(1), c.row);
    EXPECT_EQ(rig.screen.cursorRow(), 2);
    // The entry must have taken its bytes up to and including the 13.
    EXPECT_TRUE(rig.console.input.empty());
  }
}

// Whoever watches a scripted run must see the line and its entry cursor together: the entry
// sends nothing of its own while it takes bytes, the cursor hidden; the platform's wait for a byte
// that is not there yet sends the echo and the cursor in one.
TEST(LineEntryRedirected, NothingIsSentWithTheEntryCursorHiddenWhileBytesAreTaken) {
  Rig rig(false, true);
  rig.console.feed(std::string(40, 'a') + "\r");
  // Setting up the Rig may already have flushed, so the count is compared with its value just
  // before the entry.
  const int flushesBefore = rig.display.flushes;
  EXPECT_EQ(rig.entry.readText("file name?:"), std::string(40, 'a'));
  EXPECT_EQ(rig.display.flushes, flushesBefore);
}

TEST(LineEntryRedirected, InputIsPutInBySixteensSoAGroupPastTheLimitIsLostWhole) {
  Rig rig(false, true);
  // 250 a's make 15 groups of 16, which is 240, and leave 10 over. The six b's complete the
  // sixteenth group; 240 + 16 = 256 passes 255, so the ten a's in it are lost together with the
  // b's.
  rig.console.feed(std::string(250, 'a') + "bbbbbb\r");
  EXPECT_EQ(rig.entry.readText(""), std::string(240, 'a'));
  EXPECT_EQ(rig.display.bells, 1);

  rig.console.feed(std::string(250, 'a') + "\bbbbbbb\r");  // Backspace puts the 10 in first
  // Now the line holds 250 when Backspace acts and 249 after it, and the six b's bring it to
  // exactly 255.
  EXPECT_EQ(rig.entry.readText(""), std::string(249, 'a') + "bbbbbb");
  // The count runs on from the first entry, so a total of 1 means that the second one made no
  // sound.
  EXPECT_EQ(rig.display.bells, 1);
}

TEST(LineEntryRedirected, InputEndingBeforeTheLineIsCompleteIsError62) {
  // The input may end at once, in the middle of a line, or after a complete line that is refused:
  // "12abc" is asked for again, and the second reading meets the end.
  for (const char* input : {"", "12", "12abc\r"}) {
    SCOPED_TRACE(input);
    Rig rig(false, true);
    rig.console.feed(input);
    // The entry runs outside programEnd here, so the error reaches the test as an exception and
    // its code can be read.
    try {
      rig.entry.readInteger("tind:");
      ADD_FAILURE() << "the entry returned";
    } catch (const RunTimeError& failure) {
      EXPECT_EQ(failure.code(), error::InputPastEndOfFile);
    }
  }
}

TEST(LineEntryRedirected, Byte3IsTheBreakWithoutAKeyWait) {
  Rig rig(false, true);
  // The text is split because "c" and "d" are hex digits and would otherwise be taken into the
  // escape.
  rig.console.feed(
      "ab\x03"
      "cd\r");
  EXPECT_EQ(rig.exitCodeOf([&] { rig.entry.readText("tind:"); }), 0);
  // The bytes after the 3 are still there, so the end of the program neither dropped them nor took
  // one as a key.
  EXPECT_EQ(std::string(rig.console.input.begin(), rig.console.input.end()), "cd\r");
  EXPECT_EQ(rig.programEnd.currentError(), error::Break);
  EXPECT_TRUE(rig.display.restored);
}

TEST(LineEntryRedirected, StandardOutputGetsThePromptTheLineAndTheMessagesInScreenOrder) {
  struct Case {
    const char* name;
    bool inputIsConsole;
    std::string typed;  // as keys or as standard input
    std::string output;
  };
  // The typed line goes out as it stands when Enter takes it, not byte by byte: "123", Backspace,
  // "4" appears as "124", with no trace of the 3 or of the Backspace. Rows end in 13 and 10, and
  // the empty row after a refused line shows up as a second pair.
  const std::vector<Case> cases{
      {"a refused line", true, "12abc\r7\r", "tind:12abc\r\n\r\nRedo from start\r\ntind:7\r\n"},
      {"a message", true, "40000\r7\r",
       "tind:40000\r\n\r\nOverflow\r\nRedo from start\r\ntind:7\r\n"},
      {"the line as it stands at Enter", true, "123\b4\r", "tind:124\r\n"},
      {"both redirected", false, "5.5%\r7\r",
       "tind:5.5%\r\n\r\nType mismatch\r\nRedo from start\r\ntind:7\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.inputIsConsole, false);
    if (c.inputIsConsole) {
      // strokes turns the "\b" and "\r" in the text into keys with the codes 8 and 13, so the same
      // text form serves both kinds of input.
      for (const Key key : strokes({c.typed})) rig.keys.keys.push_back(key);
    } else {
      rig.console.feed(c.typed);
    }
    // Only the case with the Backspace ends in 124; the others are refused once and then answered
    // with 7.
    EXPECT_EQ(rig.entry.readInteger("tind:"), c.typed == "123\b4\r" ? 124 : 7);
    EXPECT_EQ(rig.console.output, c.output);
    EXPECT_EQ(rig.display.rowText(2), "") << "the screen shows only the echo";
    EXPECT_EQ(rig.display.rowText(1).find("tind:"), std::string::npos);
  }
}

TEST(LineEntryRedirected, TheBreakWithStandardOutputRedirectedFollowsTheTypedText) {
  Rig rig(true, false);
  rig.typeInBatches({strokes({"ab", CtrlC})});
  EXPECT_EQ(rig.exitCodeOf([&] { rig.entry.readText("tind:"); }), 0);
  // The comparison is exact: "*Break*" follows the text directly, no line end comes after it, and
  // no request for a key goes to the output.
  EXPECT_EQ(rig.console.output, "tind:ab*Break*");
}

}  // namespace
}  // namespace tindre

namespace tindre {
namespace {

// What is typed reaches an observer as the screen shows it, each line from the empty one on;
// a refused line is followed by the new, empty line.
TEST(LineEntryObserver, SeesEachLineAsShownFromTheEmptyLineOn) {
  Rig rig;
  std::vector<std::string> observed;
  std::vector<std::string> atWaits;
  // The view is copied into a string, because the text behind it may change with the next key.
  rig.entry.setLineObserver([&](std::string_view line) { observed.emplace_back(line); });
  rig.typeInBatches({strokes({"12"}), strokes({Backspace}), strokes({Esc}), strokes({"x"}),
                     strokes({Enter}), strokes({"7"})});
  // typeInBatches has just installed its own callback. It is kept and called from the new one,
  // which first compares the observer's last line with the screen and then lets the next batch be
  // typed.
  const auto typeNext = rig.keys.onStarved;
  rig.keys.onStarved = [&] {
    atWaits.push_back(observed.back());
    // The refused line stays on row 1; "Redo from start" is on row 3, the new line below it.
    const int row = atWaits.size() <= 4 ? 1 : 4;
    EXPECT_EQ(rig.display.rowText(row), atWaits.back()) << "the observer lags the screen";
    typeNext();
  };
  EXPECT_EQ(rig.entry.readSingle(""), 7.0f);
  // The observer is told of the empty line before a key has been typed, which is also why
  // observed.back() is valid at the first wait.
  EXPECT_EQ(observed.front(), "");
  // One text for each batch: "12" typed, "1" after Backspace, empty after Esc, "x", empty again on
  // the new line after the refusal, and "7".
  EXPECT_EQ(atWaits, (std::vector<std::string>{"12", "1", "", "x", "", "7"}));
  EXPECT_EQ(observed.back(), "7");
}

}  // namespace
}  // namespace tindre
