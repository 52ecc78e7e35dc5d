// The text grid over a fake display: printing, wrap, scroll, colours and redirected output.
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/run_time_error.h"
#include "support/fake_console.h"
#include "support/fake_display.h"

namespace tindre {
namespace {

using platform::CursorShape;
using platform::Rgb;
using testing::FakeConsole;
using testing::FakeDisplay;

// Each label starts eight columns after the last, at 1 + 8 * (k - 1): label 2 at column 9, label
// 10 at column 73. With its two digits the text is 74 characters long.
constexpr const char* keyLine =
    "1       2       3       4       5       6       7       8       9       10";

// Rows and columns count from 1. Column 81 is a legal value: it means the row is full and the wrap
// is still pending.
struct Position {
  int row;
  int column;
  // Lets EXPECT_EQ compare row and column in one check.
  friend bool operator==(const Position&, const Position&) = default;
};

// The members stand in the order they are needed: the screen is built from the display and the
// console, so both must be declared before it. Tests of the state before any mode is set use plain
// TEST with objects of their own, because SetUp here has already entered the grid.
class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.setMode(12); }

  Position cursor() const { return {screen.cursorRow(), screen.cursorColumn()}; }

  // Each row 1..29 shows its own number, so a test sees where every row went.
  void labelRows() {
    // Row 30 is left out because it does not scroll with the others. The longest label, "row 29",
    // is six characters, so no label wraps and disturbs the row below.
    for (int row = 1; row <= 29; ++row) {
      screen.locate(row, 1);
      screen.writeText("row " + std::to_string(row));
    }
  }

  FakeDisplay display;
  FakeConsole console;
  TextScreen screen{display, console};
};

// Turns a refusal into a value that can be compared: the error's code, or 0 when the operation
// returns normally. An exception of another type is not caught and fails the test by itself.
int raisedCode(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunTimeError& failure) {
    return failure.code();
  }
  return 0;
}

TEST_F(TextScreenTest, ModeTwelveIsABlackGridInTheSixteenColoursWithWhiteTextAtHome) {
  EXPECT_TRUE(display.inGrid);
  EXPECT_EQ(display.palette[0], (Rgb{0, 0, 0}));
  // Entry 6 breaks the regular pattern: its green is 85, not 170, which gives the brown of the
  // usual 16-colour PC palette.
  EXPECT_EQ(display.palette[6], (Rgb{170, 85, 0}));
  EXPECT_EQ(display.palette[9], (Rgb{85, 85, 255}));
  EXPECT_EQ(display.palette[14], (Rgb{255, 255, 85}));
  EXPECT_EQ(display.palette[15], (Rgb{255, 255, 255}));
  screen.writeText("A");
  EXPECT_EQ(display.cell(1, 1).code, 'A');
  EXPECT_EQ(display.cell(1, 1).colour, 15);
  EXPECT_FALSE(display.cursor.shown);

  // Colour 3 and the cursor left at column 2 both differ from what a fresh mode gives (15 and
  // column 1), so a second setMode that did reset anything would show in the checks below.
  screen.setColour(3);
  screen.setMode(12);  // the mode in force: nothing is cleared, moved or reset
  EXPECT_EQ(display.rowText(1), "A");
  EXPECT_EQ(cursor(), (Position{1, 2}));
  EXPECT_EQ(screen.colour(), 3);
}

TEST(TextScreenModes, RefusedModesLeaveTheStartUpDisplay) {
  struct Case {
    std::int16_t mode;
    bool displayCanShowGrid;
  };
  // The first three cases are refused for the number alone, on a display that could show the grid.
  // The last is the reverse: a valid mode on a display that cannot enter it.
  for (const Case c : {Case{-1, true}, Case{256, true}, Case{3, true}, Case{12, false}}) {
    SCOPED_TRACE(c.mode);
    FakeDisplay display;
    display.canEnterGrid = c.displayCanShowGrid;
    FakeConsole console;
    TextScreen screen{display, console};
    EXPECT_EQ(raisedCode([&] { screen.setMode(c.mode); }), error::IllegalFunctionCall);
    EXPECT_EQ(screen.mode(), TextScreen::startUpMode);
    EXPECT_FALSE(screen.modeChangedSinceStartUp());
    EXPECT_FALSE(display.inGrid);
    // Still the default value, so the palette was not loaded ahead of the refusal.
    EXPECT_EQ(display.palette[15], Rgb{});
  }
}

// The text fits when column + length - 1 is at most 80: from column 75, 6 characters end exactly
// at 80 and stay, while 10 would reach 84 and move to row 2. At column 1 a new row would gain
// nothing, so longer text wraps instead: 161 characters fill two rows, put one on the third and
// leave the cursor on row 4.
TEST_F(TextScreenTest, PrintLineStartsANewRowOnlyWhenTheTextDoesNotFit) {
  struct Case {
    int column;
    std::size_t length;
    std::string row1, row2, row3;
    Position after;
  };
  const std::string x80(80, 'x');
  const std::vector<Case> cases{
      {1, 80, x80, "", "", {2, 1}},
      {1, 81, x80, "x", "", {3, 1}},
      {1, 161, x80, x80, "x", {4, 1}},
      {75, 10, "", std::string(10, 'x'), "", {3, 1}},
      {75, 6, std::string(74, ' ') + "xxxxxx", "", "", {2, 1}},
      {40, 0, "", "", "", {2, 1}},
  };
  for (const Case& c : cases) {
    // Packs both inputs into one number: 75010 is column 75, length 10.
    SCOPED_TRACE(c.column * 1000 + static_cast<int>(c.length));
    screen.clear();
    screen.locate(1, static_cast<std::int16_t>(c.column));
    screen.printLine(std::string(c.length, 'x'));
    // Expected rows keep their leading blanks but are written without trailing ones, so an
    // untouched row is the empty string.
    EXPECT_EQ(display.rowText(1), c.row1);
    EXPECT_EQ(display.rowText(2), c.row2);
    EXPECT_EQ(display.rowText(3), c.row3);
    EXPECT_EQ(cursor(), c.after);
  }
}

TEST_F(TextScreenTest, AFullRowWaitsForTheNextGlyphBeforeItWraps) {
  screen.writeText(std::string(80, 'a'));
  EXPECT_EQ(cursor(), (Position{1, 81}));
  EXPECT_EQ(display.rowText(2), "");
  screen.writeText("b");
  EXPECT_EQ(display.cell(2, 1).code, 'b');
  EXPECT_EQ(cursor(), (Position{2, 2}));

  // moveCursor accepts column 81, which locate refuses, so the test can set up a pending wrap
  // without filling the row.
  screen.moveCursor(2, 81);
  screen.newLine();  // the pending wrap and the line end make one row, not two
  EXPECT_EQ(cursor(), (Position{3, 1}));
}

// The band is rows 1 to 29. A line end on row 30 also scrolls it and brings the cursor back to row
// 29, so output never settles on the bottom row.
TEST_F(TextScreenTest, TheBandScrollsAtRow29AndRow30StaysAsItWas) {
  struct Case {
    const char* name;
    std::function<void(TextScreen&)> lineEnd;
    Position after;
  };
  const std::vector<Case> cases{
      {"line end on row 29",
       [](TextScreen& s) {
         s.locate(29, 10);
         s.putChar(13);
       },
       {29, 1}},
      {"line end on row 30",
       [](TextScreen& s) {
         s.locate(30, 10);
         s.putChar(10);
       },
       {29, 1}},
      {"printLine on row 29",
       [](TextScreen& s) {
         s.locate(29, 1);
         s.printLine("");
       },
       {29, 1}},
      {"glyph wrapping from row 29",
       [](TextScreen& s) {
         s.moveCursor(29, 81);
         // Glyph 0 reads as blank in rowText, so this case can share the check that row 29 is
         // empty; the cursor at column 2 is what shows that a glyph was placed after the scroll.
         s.putGlyph(0);
       },
       {29, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.clear();
    labelRows();
    screen.locate(30, 1);
    screen.writeText("bottom");
    c.lineEnd(screen);
    // Proves exactly one scroll: none would leave "row 1" here and two would bring up "row 3".
    EXPECT_EQ(display.rowText(1), "row 2");
    EXPECT_EQ(display.rowText(28), "row 29");
    EXPECT_EQ(display.rowText(29), "");
    EXPECT_EQ(display.rowText(30), "bottom");
    EXPECT_EQ(cursor(), c.after);
  }
}

// Stops lie at columns 1, 9, 17 and so on to 73, and the one after that is 81, the pending wrap.
// From column 8 a tab is one space, from 9 it is eight, and from 73 it fills the row without going
// on to the next.
TEST_F(TextScreenTest, TabWritesSpacesToTheNextStop) {
  struct Case {
    int from, to;
  };
  for (const Case c : {Case{1, 9}, Case{9, 17}, Case{8, 9}, Case{73, 81}, Case{80, 81}}) {
    SCOPED_TRACE(c.from);
    screen.clear();
    screen.locate(1, static_cast<std::int16_t>(c.from));
    // The display's counter runs on across the cases, so the difference is what counts.
    const int drawnBefore = display.glyphsDrawn;
    screen.putChar(9);
    EXPECT_EQ(cursor(), (Position{1, c.to}));
    EXPECT_EQ(display.glyphsDrawn - drawnBefore, c.to - c.from);
    EXPECT_EQ(display.cell(1, c.from).code, ' ');
  }
  screen.moveCursor(1, 81);  // a pending wrap is taken first
  screen.putChar(9);
  // The wrap leads to column 1 of row 2 and eight spaces follow from there, which gives column 9.
  EXPECT_EQ(cursor(), (Position{2, 9}));
}

TEST_F(TextScreenTest, CursorCodesStopAtTheEdgesOfTheBand) {
  struct Case {
    std::uint8_t code;
    Position from, to;
  };
  // Code 28 moves right, 29 left, 30 up, 31 down and 11 home. Left and right carry on across row
  // ends inside the band, but at (29, 80) and (1, 1) they stay put instead of scrolling. The row
  // 30 cases do not move at all, so these codes do not lead from there into the band.
  const std::vector<Case> cases{
      {28, {1, 5}, {1, 6}},     {28, {1, 80}, {2, 1}},    {28, {28, 80}, {29, 1}},
      {28, {29, 80}, {29, 80}}, {28, {30, 80}, {30, 80}}, {29, {1, 5}, {1, 4}},
      {29, {2, 1}, {1, 80}},    {29, {29, 1}, {28, 80}},  {29, {1, 1}, {1, 1}},
      {29, {30, 1}, {30, 1}},   {30, {2, 3}, {1, 3}},     {30, {29, 3}, {28, 3}},
      {30, {1, 3}, {1, 3}},     {30, {30, 3}, {30, 3}},   {31, {28, 3}, {29, 3}},
      {31, {29, 3}, {29, 3}},   {31, {30, 3}, {30, 3}},   {11, {17, 33}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " from " + std::to_string(c.from.row) + "," +
                 std::to_string(c.from.column));
    screen.locate(static_cast<std::int16_t>(c.from.row), static_cast<std::int16_t>(c.from.column));
    screen.putChar(c.code);
    EXPECT_EQ(cursor(), c.to);
  }
  // Checked after the whole table, so it covers every case: moving over cells neither draws nor
  // scrolls.
  EXPECT_EQ(display.glyphsDrawn, 0);
  EXPECT_EQ(display.scrolls, 0);
}

TEST_F(TextScreenTest, ClearBlanksTheScreenRedrawsTheKeyLineAndKeepsTheColour) {
  for (const bool byCode : {false, true}) {
    SCOPED_TRACE(byCode ? "code 12" : "clear");
    screen.setColour(3);
    screen.setKeyLine(true);
    // The key line was drawn in colour 3 just before. Finding it in colour 8 after the clear shows
    // that it was drawn afresh, not merely left standing.
    screen.setColour(8);
    labelRows();
    if (byCode) {
      screen.putChar(12);
    } else {
      screen.clear();
    }
    for (int row = 1; row <= 29; ++row) EXPECT_EQ(display.rowText(row), "") << row;
    EXPECT_EQ(display.rowText(30), keyLine);
    EXPECT_EQ(display.rowColour(30), 8);
    EXPECT_EQ(cursor(), (Position{1, 1}));
    screen.printLine("after");
    EXPECT_EQ(display.rowColour(1), 8);
    // Takes the key line away so that the second pass draws it in colour 3 again.
    screen.setKeyLine(false);
  }
}

TEST_F(TextScreenTest, TheKeyLineIsDrawnInTheCurrentColourWithoutMovingTheCursor) {
  screen.locate(4, 7);
  screen.setColour(9);
  screen.setKeyLine(true);
  EXPECT_EQ(display.rowText(30), keyLine);
  // Column 73 is where the label "10" begins, with its zero at 74.
  EXPECT_EQ(display.cell(30, 73).colour, 9);
  EXPECT_EQ(display.cell(30, 74).code, '0');
  EXPECT_EQ(cursor(), (Position{4, 7}));
  screen.setKeyLine(false);
  EXPECT_EQ(display.rowText(30), "");
  EXPECT_EQ(cursor(), (Position{4, 7}));
}

TEST_F(TextScreenTest, NewGlyphsReplaceOldCellsWholeInTheNewColour) {
  screen.setColour(9);
  screen.writeText("AAAA");
  screen.locate(1, 1);
  screen.setColour(8);
  screen.writeText("bb");
  // Two glyphs over four: columns 1 and 2 change, while 3 and 4 keep both their letter and their
  // old colour.
  EXPECT_EQ(display.rowText(1), "bbAA");
  EXPECT_EQ(display.cell(1, 2).colour, 8);
  EXPECT_EQ(display.cell(1, 3).colour, 9);
}

// Several locate calls pair one valid argument with a bad one, such as row 7 with column 0. Both
// must be checked before either is stored, or the cursor would be left half moved.
TEST_F(TextScreenTest, RefusedArgumentsChangeNothing) {
  const std::vector<std::pair<const char*, std::function<void()>>> refusals{
      {"setColour(16)", [&] { screen.setColour(16); }},
      {"setColour(-1)", [&] { screen.setColour(-1); }},
      {"locate(31, 1)", [&] { screen.locate(31, 1); }},
      {"locate(0, 5)", [&] { screen.locate(0, 5); }},
      {"locate(5, 81)", [&] { screen.locate(5, 81); }},
      {"locate(7, 0)", [&] { screen.locate(7, 0); }},
      {"locate(, 81)", [&] { screen.locate(std::nullopt, 81); }},
      {"locate(30, 1) with the key line",
       [&] {
         screen.setKeyLine(true);
         screen.locate(30, 1);
       }},
  };
  for (const auto& [name, refusal] : refusals) {
    SCOPED_TRACE(name);
    // The starting state uses values that none of the refused calls pass, so a partly applied call
    // cannot go unnoticed. The key line is off, so row 30 is closed just in the case that turns it
    // on itself.
    screen.setKeyLine(false);
    screen.setColour(3);
    screen.locate(3, 4);
    EXPECT_EQ(raisedCode(refusal), error::IllegalFunctionCall);
    EXPECT_EQ(cursor(), (Position{3, 4}));
    EXPECT_EQ(screen.colour(), 3);
  }
}

TEST_F(TextScreenTest, LocateKeepsWhatIsOmittedAndTakesRow30WhileTheKeyLineIsOff) {
  screen.locate(30, 1);
  EXPECT_EQ(cursor(), (Position{30, 1}));
  // Fills row 30 to leave the cursor at column 81. An omitted column then keeps 81, although
  // locate would refuse that number if it were passed.
  screen.writeText(std::string(80, 'z'));
  screen.locate(5, std::nullopt);
  EXPECT_EQ(cursor(), (Position{5, 81}));
  screen.locate(std::nullopt, 7);
  EXPECT_EQ(cursor(), (Position{5, 7}));
}

TEST_F(TextScreenTest, TheEntryCursorTakesTheShapeOfTheModeAndStaysOnTheGrid) {
  struct Case {
    bool insert;
    Position at;
    CursorShape shape;
    int shownColumn;
  };
  for (const Case c :
       {Case{false, {4, 7}, CursorShape::Block, 7}, Case{true, {4, 7}, CursorShape::LowerHalf, 7},
        Case{false, {29, 81}, CursorShape::Block, 80}}) {
    screen.moveCursor(c.at.row, c.at.column);
    screen.showEntryCursor(c.insert);
    EXPECT_TRUE(display.cursor.shown);
    EXPECT_EQ(display.cursor.shape, c.shape);
    EXPECT_EQ(display.cursor.row, c.at.row);
    EXPECT_EQ(display.cursor.column, c.shownColumn);
    screen.hideEntryCursor();
    EXPECT_FALSE(display.cursor.shown);
  }
}

TEST_F(TextScreenTest, BellSoundsWithoutMovingTheCursor) {
  screen.putChar(7);
  screen.bell();
  EXPECT_EQ(display.bells, 2);
  EXPECT_EQ(cursor(), (Position{1, 1}));
  EXPECT_EQ(display.glyphsDrawn, 0);
}

TEST_F(TextScreenTest, RestoreGivesTheStartUpDisplayBack) {
  screen.writeText("abc");
  screen.restoreDisplay();
  EXPECT_TRUE(display.restored);
  EXPECT_FALSE(screen.modeChangedSinceStartUp());
  EXPECT_EQ(cursor(), (Position{1, 1}));
}

FakeConsole redirectedConsole() {
  FakeConsole console;
  console.outputIsConsole = false;
  return console;
}

// No mode is set here, so a test that wants the grid must call setMode itself.
class RedirectedTextScreenTest : public ::testing::Test {
 protected:
  FakeDisplay display;
  FakeConsole console = redirectedConsole();  // settled before the screen asks
  TextScreen screen{display, console};
};

TEST_F(RedirectedTextScreenTest, CharactersGoToStandardOutputAndTheEchoToTheDisplay) {
  screen.setMode(12);
  // The zero byte is appended as a character because a string built from a literal stops at the
  // first zero.
  screen.writeText(std::string("a\tb\rc\nd\x07\x1c\x0c") + '\0');
  // Either line end, code 13 or 10, comes out as the pair CR LF. The tab and the other codes pass
  // through unchanged, and code 7 does not ring the display's bell.
  EXPECT_EQ(console.output, std::string("a\tb\r\nc\r\nd\x07\x1c\x0c") + '\0');
  EXPECT_EQ(display.glyphsDrawn, 0);
  EXPECT_EQ(display.bells, 0);
  const std::string written = console.output;
  screen.bell();  // line entry's beep sounds on the display and stays out of the transcript
  EXPECT_EQ(display.bells, 1);
  EXPECT_EQ(console.output, written);

  // Line entry's echo, the key line and the cursor moves stay on the screen.
  screen.locate(2, 5);
  // Unlike writeText, putGlyph draws on the grid even when output is redirected.
  screen.putGlyph('q');
  screen.setKeyLine(true);
  EXPECT_EQ(display.rowText(2), "    q");
  EXPECT_EQ(display.rowText(30), keyLine);
  EXPECT_EQ(screen.cursorColumn(), 6);
}

// The column is tracked from the characters sent. After "abc" at column 4, nine tabs reach 9, 17
// and so on to 73, where 8 more characters end at 80 and 9 do not fit. Codes 10, 11 and 12 put the
// column back to 1, but code 28 counts as one column, so 80 characters after it need a new line.
// Empty text and text starting at column 1 never get a line end first, whatever their length.
TEST_F(RedirectedTextScreenTest, TheFitTestCountsOutputColumnsAndNothingWraps) {
  struct Case {
    const char* name;
    std::string before;
    std::size_t length;
    bool endsLineFirst;
  };
  const std::vector<Case> cases{
      {"6 at column 75", std::string(74, 'a'), 6, false},
      {"7 at column 75", std::string(74, 'a'), 7, true},
      {"8 after tabs from column 4", "abc" + std::string(9, '\t'), 8, false},
      {"9 after tabs from column 4", "abc" + std::string(9, '\t'), 9, true},
      {"80 after a line feed", "abc\n", 80, false},
      {"80 after code 11", "abc\x0b", 80, false},
      {"80 after code 12", "abc\x0c", 80, false},
      {"80 after a code that draws nothing on a screen", "\x1c", 80, true},
      {"1 at column 101", std::string(100, 'a'), 1, true},
      {"the empty text at column 101", std::string(100, 'a'), 0, false},
      {"81 at column 1", "", 81, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.output.clear();
    // Emptying the fake's output does not touch the screen's own column count; the line end is
    // what returns it to 1 for the next case.
    screen.newLine();
    console.output.clear();
    screen.writeText(c.before);
    const std::string written = console.output;
    screen.printLine(std::string(c.length, 'x'));
    EXPECT_EQ(console.output,
              written + (c.endsLineFirst ? "\r\n" : "") + std::string(c.length, 'x') + "\r\n");
  }
}

TEST(TextScreenStartUp, BeforeTheGridTextGoesToTheStartUpScreenAndNothingIsDrawn) {
  FakeDisplay display;
  FakeConsole console;
  TextScreen screen{display, console};
  screen.printLine("Illegal function call");
  screen.putGlyph('x');
  screen.setKeyLine(true);
  screen.showEntryCursor(false);
  screen.clear();
  // Checked after all five calls, so it also shows that the glyph, the key line, the entry cursor
  // and the clear sent nothing to standard output.
  EXPECT_EQ(console.output, "Illegal function call\r\n");
  EXPECT_EQ(display.glyphsDrawn, 0);
  EXPECT_FALSE(display.cursor.shown);
  screen.restoreDisplay();
  EXPECT_FALSE(display.restored) << "nothing was changed, so nothing is put back";
}

}  // namespace
}  // namespace tindre
