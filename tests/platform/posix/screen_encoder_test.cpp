// The screen encoder alone, its bytes fed straight to libvterm: what any terminal platform gets.
#include "platform/vt/screen_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/text_screen.h"
#include "platform/posix/screen_encoder_driving.h"
#include "support/vterm_screen.h"

namespace tindre::platform::vt {
namespace {

using Size = ScreenEncoder::TerminalSize;
using testing::frame;
using testing::print;
using tindre::testing::VtermScreen;

TEST(ScreenEncoder, ATerminalThatReportsNoSizeGetsTheGrid) {
  for (const Size size : {Size{0, 0}, Size{0, 40}, Size{20, 0}}) {
    SCOPED_TRACE(::testing::Message() << size.rows << "x" << size.columns);
    ScreenEncoder encoder;
    encoder.enterGrid(size);
    encoder.setPalette(gridPalette);
    print(encoder, 30, 75, "shown");
    VtermScreen screen;
    screen.feed(frame(encoder));
    EXPECT_FALSE(encoder.tooSmall());
    EXPECT_EQ(screen.rowText(30), std::string(74, ' ') + "shown");
  }
}

// With autowrap off, a notice longer than the row would pile its tail up in the last column: it
// wraps at blanks onto as many rows as the width needs, and every word of it is seen.
TEST(ScreenEncoder, TheNoticeWrapsAtBlanksOntoTheRowsTheWidthNeeds) {
  const std::string notice{ScreenEncoder::tooSmallNotice()};
  const struct {
    int columns;
    std::vector<std::string> rows;
  } cases[] = {
      {10, {"Please", "resize to", "at least", "80 columns", "and 30", "rows"}},
      {30, {"Please resize to at least 80", "columns and 30 rows"}},
      {47, {"Please resize to at least 80 columns and 30", "rows"}},
      {48, {notice}},
      {79, {notice}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    ScreenEncoder encoder;
    encoder.enterGrid({30, c.columns});
    ASSERT_TRUE(encoder.tooSmall());
    VtermScreen screen{30, c.columns};
    screen.feed(frame(encoder));
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(screen.rowText(static_cast<int>(row) + 1), c.rows[row]) << row + 1;
    }
    EXPECT_EQ(screen.rowText(static_cast<int>(c.rows.size()) + 1), "");
  }
  // A terminal of fewer rows than the notice needs shows what fits.
  ScreenEncoder encoder;
  encoder.enterGrid({2, 10});
  VtermScreen screen{2, 10};
  screen.feed(frame(encoder));
  EXPECT_EQ(screen.rowText(1), "Please");
  EXPECT_EQ(screen.rowText(2), "resize to");
}

TEST(ScreenEncoder, OutsideTheGridOnlyTheBellIsSent) {
  ScreenEncoder encoder;
  print(encoder, 1, 1, "not in the grid yet");
  encoder.bell();
  EXPECT_EQ(frame(encoder), "\a");

  encoder.enterGrid({30, 80});
  print(encoder, 1, 1, "gathered");
  encoder.leaveGrid();
  EXPECT_FALSE(encoder.inGrid());
  EXPECT_EQ(encoder.bytes(), "") << "what was gathered is dropped, not flashed";
  EXPECT_EQ(frame(encoder), "");
}

TEST(ScreenEncoder, AFrameWithNothingChangedIsEmpty) {
  ScreenEncoder encoder;
  encoder.enterGrid({30, 80});
  encoder.setPalette(gridPalette);
  print(encoder, 4, 4, "text");
  encoder.showCursor(4, 8, CursorShape::LowerHalf);
  frame(encoder);
  print(encoder, 4, 4, "text");
  encoder.showCursor(4, 8, CursorShape::LowerHalf);
  EXPECT_EQ(frame(encoder), "");
  encoder.resize({30, 80});
  EXPECT_NE(frame(encoder), "") << "after a resize everything is drawn again";
}

// A grid of another size at any terminal size: its cells, its band (every row but the last), its
// notice and the panel beside it all follow the size it was made with.
TEST(ScreenEncoder, AGridOfAnySizeIsDrawnScrolledAndNoticedAtItsOwnSize) {
  const GridSize grid{10, 40};
  ScreenEncoder encoder({}, grid);
  encoder.enterGrid({12, 40});
  encoder.setPalette(gridPalette);
  for (int row = 1; row <= 10; ++row) print(encoder, row, 1, "row " + std::to_string(row));
  print(encoder, 10, 36, "last");
  print(encoder, 11, 1, "outside");
  print(encoder, 1, 41, "outside");
  VtermScreen screen{12, 40};
  screen.feed(frame(encoder));
  EXPECT_EQ(screen.rowText(1), "row 1");
  EXPECT_EQ(screen.rowText(10), "row 10" + std::string(29, ' ') + "last");
  EXPECT_EQ(screen.rowText(11), "") << "nothing outside the grid";

  encoder.scrollBand();
  print(encoder, 9, 1, "new");
  const std::string scrolled = frame(encoder);
  EXPECT_LT(scrolled.size(), 30u) << "the terminal's region scrolls, not a redraw";
  screen.feed(scrolled);
  EXPECT_EQ(screen.rowText(1), "row 2");
  EXPECT_EQ(screen.rowText(8), "row 9");
  EXPECT_EQ(screen.rowText(9), "new");
  EXPECT_EQ(screen.rowText(10), "row 10" + std::string(29, ' ') + "last") << "below the band";

  encoder.resize({9, 60});
  ASSERT_TRUE(encoder.tooSmall());
  EXPECT_EQ(ScreenEncoder::tooSmallNotice(grid),
            "Please resize to at least 40 columns and 10 rows");
  VtermScreen small{9, 60};
  small.feed(frame(encoder));
  EXPECT_EQ(small.rowText(1), ScreenEncoder::tooSmallNotice(grid));
  encoder.resize({10, 39});
  EXPECT_TRUE(encoder.tooSmall());
  encoder.resize({10, 40 + panelColumns - 1});
  EXPECT_FALSE(encoder.tooSmall());
  EXPECT_FALSE(encoder.panelShown());
  encoder.resize({10, 40 + panelColumns});
  EXPECT_TRUE(encoder.panelShown()) << "the panel stands right of this grid";
  PanelPicture picture{};
  picture[0][0] = {'P', {170, 170, 170}, {}};
  picture[10][0] = {'Q', {170, 170, 170}, {}};
  encoder.setPanel(picture);
  VtermScreen wide{12, 40 + panelColumns};
  wide.feed(frame(encoder));
  EXPECT_EQ(wide.glyphAt(1, 41), U'P');
  EXPECT_EQ(wide.rowText(11), "") << "the panel has the grid's rows only";
}

}  // namespace
}  // namespace tindre::platform::vt

namespace tindre::platform::vt {
namespace {

using Variables = std::vector<std::pair<std::string_view, std::string_view>>;

EnvironmentLookup lookupIn(const Variables& variables) {
  return [variables](std::string_view name) -> std::optional<std::string> {
    for (const auto& [key, value] : variables)
      if (key == name) return std::string(value);
    return std::nullopt;
  };
}

struct DecisionCase {
  std::optional<ColourDepth> asked;
  Variables environment;
  ColourDepth depth;
  bool setsConsolePalette;
  bool erasesInBackground;
};

const DecisionCase decisionCases[] = {
    {std::nullopt,
     {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}},
     ColourDepth::TrueColour,
     false,
     true},
    // The option wins over NO_COLOR, and over what the terminal says of itself.
    {ColourDepth::TrueColour,
     {{"TERM", "vt220"}, {"NO_COLOR", "1"}},
     ColourDepth::TrueColour,
     false,
     true},
    {ColourDepth::None,
     {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}},
     ColourDepth::None,
     false,
     true},
    {std::nullopt, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, ColourDepth::None, false, true},
    // The Linux console's palette is set only where it draws in its 16 colours.
    {std::nullopt, {{"TERM", "linux"}}, ColourDepth::Basic16, true, true},
    {std::nullopt, {{"TERM", "linux-16color"}}, ColourDepth::Basic16, true, true},
    {ColourDepth::Basic16,
     {{"TERM", "linux"}, {"NO_COLOR", "1"}},
     ColourDepth::Basic16,
     true,
     true},
    {ColourDepth::Palette256, {{"TERM", "linux"}}, ColourDepth::Palette256, false, true},
    {std::nullopt, {{"TERM", "linux"}, {"NO_COLOR", "1"}}, ColourDepth::None, false, true},
    {ColourDepth::Basic16, {{"TERM", "vt220"}}, ColourDepth::Basic16, false, true},
    // GNU screen erases in its own background; tmux, also when it calls itself screen, does not.
    {std::nullopt, {{"TERM", "screen"}}, ColourDepth::Palette256, false, false},
    {std::nullopt, {{"TERM", "screen.xterm-256color"}}, ColourDepth::Palette256, false, false},
    {std::nullopt,
     {{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}},
     ColourDepth::Palette256,
     false,
     true},
    {std::nullopt, {{"TERM", "tmux-256color"}}, ColourDepth::Palette256, false, true},
    {std::nullopt, {{"TERM", "screen"}, {"NO_COLOR", "1"}}, ColourDepth::None, false, true},
};

// A view beside the editor: cells in colours of their own, a grid that follows the terminal, and
// mouse reports while it is entered.
TEST(ScreenEncoder, CellsInTheirOwnColoursAreSentOnlyWhenTheyChange) {
  ScreenEncoder encoder({}, {24, 80});
  encoder.reportPointer();
  encoder.enterGrid({24, 80});
  const Rgb swatch{0xFF, 0x39, 0x21}, grey{170, 170, 170};
  for (int column = 13; column <= 20; ++column) encoder.drawCell(6, column, ' ', grey, swatch);
  encoder.drawCell(6, 22, 219, Rgb{0, 0x29, 0x21}, {});
  encoder.drawCell(7, 1, 'R', grey, {});
  const std::string first = frame(encoder);
  EXPECT_NE(first.find("\x1b[?1000h\x1b[?1006h"), std::string::npos) << "mouse reports on";
  VtermScreen screen{24, 80};
  screen.feed(first);
  EXPECT_EQ(screen.backgroundAt(6, 13), swatch);
  EXPECT_EQ(screen.backgroundAt(6, 20), swatch);
  EXPECT_EQ(screen.backgroundAt(6, 21), (Rgb{})) << "black, not the terminal's default";
  EXPECT_EQ(screen.glyphAt(6, 22), U'\u2588');
  EXPECT_EQ(screen.foregroundAt(6, 22), (Rgb{0, 0x29, 0x21}));
  EXPECT_EQ(screen.glyphAt(7, 1), U'R');
  EXPECT_EQ(frame(encoder), "") << "nothing changed";
  encoder.drawCell(6, 13, ' ', {1, 2, 3}, swatch);  // a blank's foreground shows nothing
  EXPECT_EQ(frame(encoder), "");
  encoder.drawCell(6, 13, ' ', grey, {});
  const std::string one = frame(encoder);
  EXPECT_LT(one.size(), 20u);
  screen.feed(one);
  EXPECT_EQ(screen.backgroundAt(6, 13), (Rgb{}));
  EXPECT_EQ(screen.backgroundAt(6, 14), swatch);
  // Giving the terminal back switches the reports off before anything else.
  EXPECT_TRUE(encoder.resetSequence().starts_with("\x18\x1b[?1006l\x1b[?1000l"));
  EXPECT_EQ(ScreenEncoder().resetSequence().find("?1000"), std::string::npos)
      << "the editor never asks for the mouse, so its way back is as it was";
}

TEST(ScreenEncoder, AGridResizedToTheTerminalIsDrawnWholeAgain) {
  ScreenEncoder encoder({}, {24, 80});
  encoder.enterGrid({24, 80});
  encoder.drawCell(1, 1, 'a', {200, 200, 200}, {});
  frame(encoder);
  encoder.resizeGrid({40, 140});
  encoder.resize({40, 140});
  EXPECT_EQ(encoder.gridSize().rows, 40);
  EXPECT_EQ(encoder.gridSize().columns, 140);
  EXPECT_FALSE(encoder.tooSmall());
  encoder.drawCell(40, 140, 'z', {200, 200, 200}, {10, 20, 30});
  VtermScreen screen{40, 140};
  screen.feed("old text everywhere");
  screen.feed(frame(encoder));
  EXPECT_EQ(screen.rowText(1), "") << "erased: the cells were drawn anew, 'a' was not";
  EXPECT_EQ(screen.glyphAt(40, 140), U'z');
  EXPECT_EQ(screen.backgroundAt(40, 140), (Rgb{10, 20, 30}));
}

TEST(ScreenEncoder, TheColoursAreDecidedFromTheOptionThenTheEnvironment) {
  for (const DecisionCase& c : decisionCases) {
    std::string shown;
    for (const auto& [key, value] : c.environment)
      shown += std::string(key) + "=" + std::string(value) + " ";
    if (c.asked) shown += "--colours=" + std::string(colourDepthName(*c.asked));
    const DisplayColours decided = decideColours(c.asked, lookupIn(c.environment));
    EXPECT_EQ(decided.depth, c.depth) << shown;
    EXPECT_EQ(decided.setsConsolePalette, c.setsConsolePalette) << shown;
    EXPECT_EQ(decided.erasesInBackground, c.erasesInBackground) << shown;
  }
}

// Where the terminal erases in its own background, every blank cell of the grid is written as a
// black space: after the whole screen is drawn, and after a scroll.
TEST(ScreenEncoder, WithoutBackgroundErasingEveryBlankIsWrittenBlack) {
  ScreenEncoder encoder({ColourDepth::Palette256, false, false});
  encoder.enterGrid({30, 80});
  encoder.setPalette(gridPalette);
  print(encoder, 29, 1, "last row of the band");
  const std::string first = frame(encoder);
  EXPECT_EQ(first.find("\x1b[K"), std::string::npos);
  // 29 blank rows and the rest of row 29, as spaces.
  EXPECT_EQ(std::count(first.begin(), first.end(), ' '), 29 * 80 + (80 - 20) + 4);
  encoder.scrollBand();
  const std::string scrolled = frame(encoder);
  EXPECT_NE(scrolled.find("\x1b[S"), std::string::npos);
  EXPECT_NE(scrolled.find("\x1b[29H" + std::string(80, ' ')), std::string::npos) << scrolled;
  EXPECT_EQ(frame(encoder), "");

  // With erasing in the background, the same is an erase per row.
  ScreenEncoder erasing({ColourDepth::Palette256, false, true});
  erasing.enterGrid({30, 80});
  erasing.setPalette(gridPalette);
  print(erasing, 29, 1, "last row of the band");
  const std::string erased = frame(erasing);
  EXPECT_EQ(std::count(erased.begin(), erased.end(), ' '), 0) << "words are moved over, not spaced";
}

}  // namespace
}  // namespace tindre::platform::vt
