// The terminal display through a real pseudo-terminal into libvterm, against the grid asked for.
#include "platform/posix/terminal_display.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <sstream>
#include <string>

#include "console/text_screen.h"
#include "support/fake_display.h"
#include "support/pty_pair.h"
#include "support/vterm_screen.h"
#include "text/code_page_437.h"

namespace tindre::platform::posix {
namespace {

using testing::FakeDisplay;
using testing::PtyPair;
using testing::VtermScreen;

constexpr const Palette& modeTwelve = gridPalette;  // the 16 colours of the picture

std::string describe(Rgb colour) {
  std::ostringstream text;
  text << '(' << int{colour.red} << ',' << int{colour.green} << ',' << int{colour.blue} << ')';
  return text.str();
}

// Code points of UTF-8 bytes; a byte that is no part of valid UTF-8 gives U+FFFD.
std::u32string decodeUtf8(std::string_view bytes) {
  std::u32string result;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > bytes.size()) {
      result.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    result.push_back(c);
    i += length;
  }
  return result;
}

// The terminal display, and beside it a fake that records what the display was asked to show;
// the display's output goes through a real pseudo-terminal into libvterm.
class TerminalDisplayTest : public ::testing::Test {
 protected:
  template <typename Operation>
  void each(Operation operation) {
    operation(static_cast<Display&>(display));
    operation(static_cast<Display&>(asked));
  }

  void enter(const Palette& palette = modeTwelve) {
    each([&](Display& d) {
      ASSERT_TRUE(d.enterGrid());
      d.setPalette(palette);
    });
  }

  void print(int row, int column, std::string_view text, std::uint8_t colour) {
    each([&](Display& d) {
      for (std::size_t i = 0; i < text.size(); ++i)
        d.drawGlyph(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), colour);
    });
  }

  // Flushes and feeds what the display wrote to the screen; the bytes of this flush.
  std::string show() {
    display.flush();
    EXPECT_TRUE(pty.waitForTotal(display.bytesSent()));
    std::string bytes = pty.take();
    screen.feed(bytes);
    return bytes;
  }

  void resizeTo(int rows, int columns) {
    pty.resize(rows, columns);
    screen.resize(rows, columns);
    display.handleResize();
  }

  // libvterm's cells and cursor equal the grid the display was asked to show.
  void expectScreenShowsGrid() {
    const Palette& palette = asked.palette;
    int mismatches = 0;
    for (int row = 1; row <= gridRows; ++row) {
      for (int column = 1; column <= gridColumns; ++column) {
        const FakeDisplay::Cell& cell = asked.cell(row, column);
        const char32_t glyph = text::glyphOf(cell.code);
        const bool blank = glyph == U' ' || glyph == U'\u00A0';
        const char32_t shown = screen.glyphAt(row, column);
        std::string fault;
        if (shown != (blank ? U' ' : glyph)) fault += " glyph U+" + std::to_string(shown);
        if (screen.backgroundIsDefault(row, column) ||
            screen.backgroundAt(row, column) != palette[0])
          fault += " background " + describe(screen.backgroundAt(row, column));
        if (!blank && (screen.foregroundIsDefault(row, column) ||
                       screen.foregroundAt(row, column) != palette[cell.colour]))
          fault += " foreground " + describe(screen.foregroundAt(row, column)) + " for colour " +
                   std::to_string(cell.colour);
        if (!fault.empty() && ++mismatches <= 5)
          ADD_FAILURE() << "cell (" << row << ", " << column << ") code " << int{cell.code} << ":"
                        << fault;
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(screen.altScreen());
    EXPECT_EQ(screen.cursorVisible(), asked.cursor.shown);
    if (asked.cursor.shown) {
      EXPECT_EQ(screen.cursorRow(), asked.cursor.row);
      EXPECT_EQ(screen.cursorColumn(), asked.cursor.column);
      EXPECT_EQ(screen.cursorShape(), asked.cursor.shape == CursorShape::Block
                                          ? VTERM_PROP_CURSORSHAPE_BLOCK
                                          : VTERM_PROP_CURSORSHAPE_UNDERLINE);
      EXPECT_FALSE(screen.cursorBlinking());
    }
  }

  PtyPair pty{30, 80};
  VtermScreen screen{30, 80};
  FakeDisplay asked;
  TerminalDisplay display{pty.slaveFd()};
};

TEST_F(TerminalDisplayTest, EntersABlackGridOnTheAlternateScreenWithTheCursorHidden) {
  resizeTo(34, 100);  // the grid takes the top-left of a larger terminal
  enter();
  show();
  expectScreenShowsGrid();
  EXPECT_FALSE(screen.cursorVisible());
}

TEST_F(TerminalDisplayTest, EveryCodeShowsItsGlyphInItsColourAndNoControlByteIsSent) {
  enter();
  show();
  for (int code = 0; code < 256; ++code)
    each([&](Display& d) {
      d.drawGlyph(1 + code / 64, 1 + code % 64, static_cast<std::uint8_t>(code),
                  static_cast<std::uint8_t>(code % 16));
    });
  const std::string bytes = show();
  expectScreenShowsGrid();
  // Outside escape sequences only glyphs travel: no C0 byte but ESC, no DEL, no C1 character.
  for (const char32_t c : decodeUtf8(bytes)) {
    EXPECT_NE(c, U'\uFFFD');
    EXPECT_TRUE(c == 0x1B || (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F)))
        << "code point " << static_cast<unsigned>(c);
  }
}

TEST_F(TerminalDisplayTest, AllSixteenColoursFollowThePaletteAlsoWhenItChanges) {
  enter();
  for (int colour = 0; colour < 16; ++colour)
    print(2 + colour, 1, "colour sample", static_cast<std::uint8_t>(colour));
  show();
  expectScreenShowsGrid();

  Palette reversed;
  for (int colour = 0; colour < 16; ++colour) reversed[colour] = modeTwelve[15 - colour];
  each([&](Display& d) { d.setPalette(reversed); });
  show();
  expectScreenShowsGrid();
}

// The sixteen colours of the picture as the terminal shows them, written out by hand: black,
// blue, green, cyan, red, magenta, brown, light grey, and their bright forms.
TEST_F(TerminalDisplayTest, TheGridColoursAreThePicturesSixteen) {
  constexpr Rgb pinned[16] = {
      {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
      {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
      {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
      {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
  };
  enter(gridPalette);
  for (int colour = 0; colour < 16; ++colour)
    print(1 + colour, 1, "#", static_cast<std::uint8_t>(colour));
  show();
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(gridPalette[colour], pinned[colour]) << "colour " << colour;
    EXPECT_EQ(screen.backgroundAt(1 + colour, 1), pinned[0]) << "colour " << colour;
    if (colour == 0) continue;  // colour 0 on colour 0 need not be sent as a foreground
    EXPECT_EQ(screen.foregroundAt(1 + colour, 1), pinned[colour])
        << "colour " << colour << " shows " << describe(screen.foregroundAt(1 + colour, 1));
  }
}

TEST_F(TerminalDisplayTest, SendsOnlyWhatChanged) {
  enter();
  print(3, 5, "unchanged text", 15);
  show();
  print(3, 5, "unchanged text", 15);
  each([](Display& d) { d.blankRows(10, 12); });  // rows that are blank already
  EXPECT_EQ(show(), "");
  // Changed cells one, two and five cells apart on a row, and the rest of it erased.
  print(3, 5, "U", 9);
  print(3, 7, "C", 15);
  print(3, 10, "N", 15);
  print(3, 16, "E", 15);
  each([](Display& d) {
    for (int column = 18; column <= 19; ++column) d.drawGlyph(3, column, ' ', 15);
  });
  const std::string bytes = show();
  expectScreenShowsGrid();
  EXPECT_EQ(bytes.find("hang"), std::string::npos) << "unchanged cells were sent again";
}

TEST_F(TerminalDisplayTest, ScrollBandMovesRowsUpAndKeepsRowThirty) {
  enter();
  for (int row = 1; row <= gridRows; ++row)
    print(row, 1, std::string(40, static_cast<char>('A' + row - 1)),
          static_cast<std::uint8_t>(row % 16));
  show();
  each([](Display& d) { d.scrollBand(); });
  print(29, 1, "new bottom row", 14);
  const std::string bytes = show();
  expectScreenShowsGrid();
  EXPECT_EQ(bytes.find("BBBB"), std::string::npos) << "the rows were drawn again, not scrolled";

  // Drawing that has not been sent yet scrolls along with what the terminal shows.
  print(29, 20, "pending", 10);
  print(10, 50, "pending too", 11);
  each([](Display& d) { d.scrollBand(); });
  print(29, 1, "after the second scroll", 12);
  each([](Display& d) { d.scrollBand(); });
  show();
  expectScreenShowsGrid();
}

TEST_F(TerminalDisplayTest, BlankRowsEraseToBlack) {
  enter();
  for (int row = 1; row <= gridRows; ++row) print(row, 30, "some text", 7);
  show();
  each([](Display& d) {
    d.blankRows(1, 29);
    d.drawGlyph(5, 1, 'x', 13);
  });
  show();
  expectScreenShowsGrid();
  EXPECT_EQ(screen.rowText(30).find("some text"), 29u);
}

TEST_F(TerminalDisplayTest, TheEntryCursorIsTheTerminalsSteadyCursorOnItsCell) {
  enter();
  print(5, 1, "Value? ", 15);
  for (const CursorShape shape : {CursorShape::Block, CursorShape::LowerHalf}) {
    each([&](Display& d) { d.showCursor(5, 8, shape); });
    show();
    expectScreenShowsGrid();
  }
  each([](Display& d) {
    d.hideCursor();
    d.drawGlyph(5, 8, '7', 15);
    d.showCursor(5, 9, CursorShape::LowerHalf);
  });
  show();
  expectScreenShowsGrid();
  each([](Display& d) { d.hideCursor(); });
  show();
  expectScreenShowsGrid();
}

TEST_F(TerminalDisplayTest, TheBellRingsWithoutMovingAnything) {
  enter();
  print(7, 1, "ding", 15);
  each([](Display& d) { d.showCursor(7, 5, CursorShape::Block); });
  show();
  display.bell();
  show();
  EXPECT_EQ(screen.bells(), 1);
  expectScreenShowsGrid();
}

TEST_F(TerminalDisplayTest, ResizeShowsTheNoticeWhileTooSmallAndTheWholeGridAfter) {
  enter();
  for (int row = 1; row <= gridRows; ++row) print(row, row, "row text", row % 16);
  each([](Display& d) { d.showCursor(12, 20, CursorShape::Block); });
  show();

  resizeTo(24, 70);
  show();
  EXPECT_TRUE(display.tooSmall());
  EXPECT_EQ(screen.rowText(1), TerminalDisplay::tooSmallNotice());
  EXPECT_EQ(screen.rowText(2), "");
  EXPECT_FALSE(screen.cursorVisible());

  // The program goes on meanwhile; its drawing waits in the copy.
  print(29, 1, "drawn while small", 10);
  each([](Display& d) { d.scrollBand(); });
  print(29, 1, "and after a scroll", 12);
  EXPECT_EQ(show(), "");

  resizeTo(30, 80);
  show();
  EXPECT_FALSE(display.tooSmall());
  expectScreenShowsGrid();

  resizeTo(40, 120);
  show();
  expectScreenShowsGrid();
}

// Short by one dimension only is as small as short by both: a row or a column of the grid
// would be cut off.
TEST_F(TerminalDisplayTest, TooSmallInOneDimensionShowsTheNotice) {
  struct Size {
    int rows;
    int columns;
  };
  for (const Size size : {Size{24, 80}, Size{30, 79}, Size{29, 200}, Size{60, 40}}) {
    SCOPED_TRACE(::testing::Message() << size.rows << "x" << size.columns);
    TerminalDisplay fresh{pty.slaveFd()};
    pty.resize(size.rows, size.columns);
    ASSERT_TRUE(fresh.enterGrid());
    EXPECT_TRUE(fresh.tooSmall()) << "at the start";
    fresh.restore();

    resizeTo(30, 80);
    enter();
    print(1, 1, "the grid", 15);
    show();
    ASSERT_FALSE(display.tooSmall());
    resizeTo(size.rows, size.columns);
    show();
    EXPECT_TRUE(display.tooSmall()) << "after a resize";
    // Wrapped at blanks where the width is short of it: every word of it is seen.
    const std::string shown =
        size.columns >= 48 ? screen.rowText(1) : screen.rowText(1) + " " + screen.rowText(2);
    EXPECT_EQ(shown, TerminalDisplay::tooSmallNotice());
    EXPECT_EQ(screen.rowText(size.columns >= 48 ? 2 : 3), "");
    display.restore();
    show();
  }
}

TEST_F(TerminalDisplayTest, RestoreBringsBackTheShellScreenAsItWas) {
  screen.feed("user@host:~$ tindre");
  enter();
  print(1, 1, "the grid", 15);
  each([](Display& d) { d.showCursor(1, 9, CursorShape::LowerHalf); });
  show();
  ASSERT_TRUE(screen.altScreen());

  display.restore();
  show();
  EXPECT_FALSE(screen.altScreen());
  EXPECT_EQ(screen.rowText(1), "user@host:~$ tindre");
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 20);
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);  // the terminal's default
  // Autowrap and default colours are back: the shell's next long line wraps, uncoloured.
  screen.feed("\r\n" + std::string(85, 'w'));
  EXPECT_EQ(screen.rowText(3), "wwwww");
  EXPECT_TRUE(screen.backgroundIsDefault(3, 1));
  EXPECT_TRUE(screen.foregroundIsDefault(3, 1));
}

TEST_F(TerminalDisplayTest, AGridThatNeverReachedTheTerminalLeavesNothingToUndo) {
  enter();
  print(1, 1, "never shown", 15);
  display.restore();
  display.flush();
  EXPECT_EQ(display.bytesSent(), 0u);
}

TEST(TerminalDisplay, RefusesADescriptorThatIsNoTerminal) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  TerminalDisplay display(ends[1]);
  EXPECT_FALSE(display.enterGrid());
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace tindre::platform::posix
