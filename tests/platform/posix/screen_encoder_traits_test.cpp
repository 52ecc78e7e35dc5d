// The screen encoder sends only what the terminal has: each way of scrolling the band shows the
// same screen, and the modes a terminal lacks are never sent. Read through libvterm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/grid_palette.h"
#include "platform/posix/screen_encoder_driving.h"
#include "platform/vt/screen_encoder.h"
#include "support/vterm_screen.h"

namespace tindre::platform::vt {
namespace {

using testing::frame;
using testing::print;
using tindre::testing::VtermScreen;

struct ScrollForm {
  const char* name;
  TerminalTraits traits;
  std::string scrollBytes;  // what one scroll sends, the pen and cursor aside
};

std::vector<ScrollForm> scrollForms() {
  TerminalTraits byCount;
  TerminalTraits byLineFeed;
  byLineFeed.scrollUpByCount = false;
  TerminalTraits byLineEditing = byLineFeed;
  byLineEditing.scrollRegion = false;
  TerminalTraits none = byLineEditing;
  none.deleteInsertLine = false;
  return {{"CSI S", byCount, "\x1b[S"},
          {"IND at the bottom margin", byLineFeed,
           "\x1b[29H\x1b"
           "D"},
          {"delete and insert line", byLineEditing, "\x1b[H\x1b[M\x1b[29H\x1b[L"},
          {"rows sent again", none, ""}};
}

// Every form gives the screen the copy holds, on a terminal taller than the grid too, whose rows
// below it must stay as they are.
TEST(ScreenEncoderTraits, EachWayOfScrollingShowsTheSameScreen) {
  for (const ScrollForm& form : scrollForms()) {
    SCOPED_TRACE(form.name);
    ScreenEncoder encoder({}, {}, form.traits);
    encoder.enterGrid({34, 80});
    encoder.setPalette(gridPalette);
    VtermScreen screen{34, 80};
    for (int row = 1; row <= 29; ++row) print(encoder, row, 1, "row " + std::to_string(row));
    print(encoder, 30, 1, "key line");
    screen.feed(frame(encoder));
    screen.feed("\x1b[32;1Hbelow the grid");  // what the terminal shows there stays
    for (int scrolls = 1; scrolls <= 3; ++scrolls) {
      encoder.scrollBand();
      print(encoder, 29, 1, "new " + std::to_string(scrolls));
      const std::string bytes = frame(encoder);
      if (!form.scrollBytes.empty()) {
        EXPECT_NE(bytes.find(form.scrollBytes), std::string::npos) << bytes;
      }
      if (form.name != std::string("CSI S")) {
        EXPECT_EQ(bytes.find("\x1b[S"), std::string::npos) << "no CSI S where it is missing";
      }
      screen.feed(bytes);
    }
    EXPECT_EQ(screen.rowText(1), "row 4");
    EXPECT_EQ(screen.rowText(25), "row 28");
    EXPECT_EQ(screen.rowText(26), "row 29");
    EXPECT_EQ(screen.rowText(27), "new 1");
    EXPECT_EQ(screen.rowText(29), "new 3");
    EXPECT_EQ(screen.rowText(30), "key line");
    EXPECT_EQ(screen.rowText(32), "below the grid");
    EXPECT_EQ(screen.backgroundAt(29, 70), gridPalette[0]);
  }
}

// A terminal without an alternate screen: the grid is drawn on the main screen and cleared away
// at the end, the cursor at the top; the modes it lacks are never sent.
TEST(ScreenEncoderTraits, WithoutTheModesTheTerminalLacksAndCleanAtTheEnd) {
  TerminalTraits traits;
  traits.alternateScreen = false;
  traits.cursorShapes = false;
  traits.cursorVisibility = false;
  traits.bracketedPaste = false;
  ScreenEncoder encoder({ColourDepth::None}, {}, traits);
  encoder.enterGrid({30, 80});
  encoder.setPalette(gridPalette);
  print(encoder, 5, 1, "shown");
  encoder.showCursor(5, 6, CursorShape::LowerHalf);
  std::string bytes = frame(encoder);
  encoder.hideCursor();
  bytes += frame(encoder);
  bytes += encoder.resetSequence();
  for (const std::string_view absent : {"\x1b[?1049", "\x1b[?25", " q", "\x1b[?2004"})
    EXPECT_EQ(bytes.find(absent), std::string::npos) << ::testing::PrintToString(absent);
  VtermScreen screen;
  screen.feed("shell's line");
  screen.feed(bytes);
  EXPECT_FALSE(screen.altScreen());
  for (int row = 1; row <= 30; ++row) EXPECT_EQ(screen.rowText(row), "") << "row " << row;
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(screen.backgroundIsDefault(1, 1)) << "cleared in the terminal's own colours";
}

// Where the terminal keeps a scroll within left and right margins, the panel beside the grid
// does not move with the band, so nothing of it is sent again; the way back clears the margins.
TEST(ScreenEncoderTraits, WithinMarginsTheBandScrollsWithoutThePanel) {
  TerminalTraits margins;
  margins.leftRightMargins = true;
  PanelPicture picture{};
  for (int row = 0; row < gridRows; ++row)
    for (int column = 0; column < 10; ++column)
      picture[row][column] = {static_cast<char>('a' + row % 26), {170, 170, 170}, {}};
  std::size_t scrollBytes[2] = {};
  for (const bool withMargins : {false, true}) {
    SCOPED_TRACE(withMargins ? "margins" : "whole width");
    ScreenEncoder encoder({}, {}, withMargins ? margins : TerminalTraits{});
    encoder.enterGrid({30, 110});
    encoder.setPalette(gridPalette);
    for (int row = 1; row <= 29; ++row) print(encoder, row, 1, "row " + std::to_string(row));
    encoder.setPanel(picture);
    VtermScreen screen{30, 110};
    screen.feed(frame(encoder));
    encoder.scrollBand();
    const std::string bytes = frame(encoder);
    scrollBytes[withMargins] = bytes.size();
    screen.feed(bytes);
    EXPECT_EQ(screen.rowText(1).substr(0, 5), "row 2");
    for (const int row : {1, 15, 29}) {
      const std::string expected(10, static_cast<char>('a' + (row - 1) % 26));
      EXPECT_EQ(screen.rowText(row).substr(80), expected) << "row " << row;
    }
    screen.feed(encoder.resetSequence());
    screen.feed("\x1b[1;1H\x1b[2J\x1b[30;1H");
    screen.feed(std::string(100, 'z'));  // a line the shell writes: no margin cuts it
    EXPECT_EQ(screen.rowText(30), std::string(100, 'z'));
  }
  EXPECT_LT(scrollBytes[true], 20u);
  EXPECT_GT(scrollBytes[false], 300u) << "without margins the panel is sent again";
}

}  // namespace
}  // namespace tindre::platform::vt

namespace tindre::platform::vt {
namespace {

// The panel's cells go out grouped by colour, and the grid's cursor and colours come back after
// them by DECRC where the terminal has it, or by a move and the pen where it has not: either way
// the grid's next cells and erases are drawn as without the panel.
TEST(ScreenEncoderTraits, AfterThePanelTheGridsCursorAndColoursAreBack) {
  for (const bool saves : {true, false}) {
    SCOPED_TRACE(saves ? "save and restore" : "no save and restore");
    TerminalTraits traits;
    traits.saveRestoreCursor = saves;
    ScreenEncoder encoder({}, {}, traits);
    encoder.enterGrid({30, 110});
    encoder.setPalette(gridPalette);
    VtermScreen screen{30, 110};
    print(encoder, 8, 1, "12");
    encoder.showCursor(8, 3, CursorShape::Block);
    screen.feed(frame(encoder));
    PanelPicture picture{};
    for (int column = 1; column <= 4; ++column)
      picture[2][column] = picture[3][column] = {' ', {}, {0xBD, 0x18, 0x21}};
    for (std::size_t i = 0; i < 7; ++i) picture[3][6 + i] = {"#BD1821" [i], { 170, 170, 170 }, {}};
    encoder.setPanel(picture);
    encoder.drawGlyph(8, 3, '3', 15);
    encoder.showCursor(8, 4, CursorShape::Block);
    const std::string bytes = frame(encoder);
    EXPECT_EQ(bytes.find("\x1b"
                         "7") != std::string::npos,
              saves);
    screen.feed(bytes);
    EXPECT_EQ(screen.rowText(8), "123");
    EXPECT_EQ(screen.cursorRow(), 8);
    EXPECT_EQ(screen.cursorColumn(), 4);
    EXPECT_EQ(screen.backgroundAt(3, 82), (Rgb{0xBD, 0x18, 0x21}));
    EXPECT_EQ(screen.backgroundAt(4, 85), (Rgb{0xBD, 0x18, 0x21}));
    EXPECT_EQ(screen.rowText(4).substr(80), "      #BD1821");
    EXPECT_EQ(screen.foregroundAt(4, 87), (Rgb{170, 170, 170}));
    // The grid's next erase takes the grid's black, not a swatch's colour.
    encoder.blankRows(8, 8);
    screen.feed(frame(encoder));
    EXPECT_EQ(screen.backgroundAt(8, 1), gridPalette[0]);
    EXPECT_EQ(screen.backgroundAt(8, 70), gridPalette[0]);
    print(encoder, 8, 1, "x");
    screen.feed(frame(encoder));
    EXPECT_EQ(screen.foregroundAt(8, 1), gridPalette[15]);
  }
}

// The clipboard's sequence goes out only where the terminal takes it, its text in base64 with
// the padding; libvterm shows nothing of it.
TEST(ScreenEncoderTraits, TheClipboardIsSetOnlyWhereTheTerminalTakesIt) {
  TerminalTraits takes;
  takes.clipboard = true;
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {{"#DE2921", "I0RFMjkyMQ=="}, {"#8C", "IzhD"}, {"#8C0", "IzhDMA=="},
               {"#8C08", "IzhDMDg="}};
  for (const auto& c : cases) {
    ScreenEncoder encoder({}, {}, takes);
    encoder.enterGrid({24, 80});
    frame(encoder);
    ASSERT_TRUE(encoder.copyToClipboard(c.text));
    const std::string bytes = frame(encoder);
    EXPECT_NE(bytes.find("\x1b]52;c;" + c.encoded + "\x07"), std::string::npos) << bytes;
    VtermScreen screen{24, 80};
    screen.feed(bytes);
    EXPECT_EQ(screen.rowText(1), "") << c.text;
  }
  ScreenEncoder plain({}, {}, TerminalTraits{});
  plain.enterGrid({24, 80});
  frame(plain);
  EXPECT_FALSE(plain.copyToClipboard("#DE2921"));
  EXPECT_EQ(frame(plain).find("\x1b]52"), std::string::npos);
}

}  // namespace
}  // namespace tindre::platform::vt
