// A view's picture through the screen encoder (runs of one cell, the cheapest moves, colours
// compared as sent), its bytes fed straight to libvterm.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/posix/screen_encoder_driving.h"
#include "platform/vt/colour_mapping.h"
#include "platform/vt/screen_encoder.h"
#include "support/vterm_screen.h"
#include "text/code_page_437.h"

namespace tindre::platform::vt {
namespace {

using testing::frame;
using tindre::testing::VtermScreen;

constexpr int rows = 12;
constexpr int columns = 40;

struct Cell {
  std::uint8_t code = ' ';
  Rgb foreground;
  Rgb background;
};
using Picture = std::vector<std::vector<Cell>>;

TerminalTraits withRuns(bool erase, bool repeat) {
  TerminalTraits traits;
  traits.eraseCharacters = erase;
  traits.repeatCharacter = repeat;
  return traits;
}

struct Rig {
  Rig(ColourDepth depth, TerminalTraits traits)
      : encoder({depth}, {rows, columns}, traits),
        screen(rows, columns),
        picture(rows, std::vector<Cell>(columns)) {
    encoder.drawAsPicture();
    encoder.enterGrid({rows, columns});
  }
  // Every cell, as a view draws each frame; what went out.
  std::string show() {
    for (int row = 1; row <= rows; ++row)
      for (int column = 1; column <= columns; ++column) {
        const Cell& cell = picture[row - 1][column - 1];
        encoder.drawCell(row, column, cell.code, cell.foreground, cell.background);
      }
    const std::string bytes = frame(encoder);
    screen.feed(bytes);
    return bytes;
  }
  ScreenEncoder encoder;
  VtermScreen screen;
  Picture picture;
};

// Whether the terminal was told the colour at the depth: the value itself at 24 bits, its palette
// entry at 256 (libvterm's own palette need not be the usual one).
bool toldColour(const VtermScreen::CellColour& told, ColourDepth depth, Rgb colour) {
  if (depth == ColourDepth::TrueColour)
    return told.kind == VtermScreen::CellColour::Kind::Exact && told.rgb == colour;
  std::string sgr;
  appendColourSgr(sgr, depth, ColourLayer::Background, colour);  // 48;5;N
  return told.kind == VtermScreen::CellColour::Kind::Indexed &&
         std::to_string(told.index) == sgr.substr(5);
}

// Whether libvterm shows the picture: each cell's character, its background as sent at the
// depth, and the foreground of each cell with ink.
::testing::AssertionResult showsPicture(const Rig& rig, ColourDepth depth) {
  for (int row = 1; row <= rows; ++row)
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = rig.picture[row - 1][column - 1];
      const char32_t glyph = text::glyphOf(cell.code);
      const char32_t shown = rig.screen.glyphAt(row, column);
      const bool blank = glyph == U' ';
      if (blank ? shown != U' ' : shown != glyph)
        return ::testing::AssertionFailure() << "glyph at " << row << "," << column;
      if (!toldColour(rig.screen.backgroundColourAt(row, column), depth, cell.background))
        return ::testing::AssertionFailure() << "background at " << row << "," << column;
      if (!blank &&
          !toldColour(rig.screen.foregroundColourAt(row, column), depth, cell.foreground))
        return ::testing::AssertionFailure() << "foreground at " << row << "," << column;
    }
  return ::testing::AssertionSuccess();
}

// Frames of swatches, text and blanks at random places, at both depths and with or without each
// run form: the terminal shows each picture, and only the run forms the terminal has are sent.
TEST(ScreenEncoderPicture, EveryFrameShowsThePictureWithOnlyTheFormsTheTerminalHas) {
  const Rgb colours[] = {{0, 0, 0},       {0xDE, 0x29, 0x21}, {0xDF, 0x2A, 0x20},
                         {40, 200, 90},   {255, 255, 255},    {8, 8, 8},
                         {170, 170, 170}, {0, 0, 200}};
  const std::uint8_t glyphs[] = {' ', 'a', 'Z', '#', 0xDB, 0xB0, 0xC4, '7'};
  const std::regex erase("\x1b\\[[0-9]*X"), repeat("\x1b\\[[0-9]*b");
  for (const ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Palette256}) {
    for (const bool erases : {false, true}) {
      for (const bool repeats : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "depth " << static_cast<int>(depth) << " ech "
                                          << erases << " rep " << repeats);
        Rig rig(depth, withRuns(erases, repeats));
        std::mt19937 random(7);
        const auto pick = [&random](int n) {
          return static_cast<int>(random() % static_cast<unsigned>(n));
        };
        std::string all;
        for (int step = 0; step < 60; ++step) {
          // A block of one cell, now and then the whole row's width, now and then text.
          const int top = 1 + pick(rows), left = 1 + pick(columns);
          const int height = 1 + pick(3), width = pick(4) == 0 ? columns : 1 + pick(12);
          const Cell fill{glyphs[pick(8)], colours[pick(8)], colours[pick(8)]};
          for (int row = top; row < top + height && row <= rows; ++row)
            for (int column = left; column < left + width && column <= columns; ++column) {
              Cell& cell = rig.picture[row - 1][column - 1];
              cell = fill;
              if (pick(5) == 0) cell.code = glyphs[pick(8)];
            }
          if (step == 30) rig.encoder.resize({rows, columns});  // drawn whole again
          all += rig.show();
          ASSERT_TRUE(showsPicture(rig, depth)) << "after step " << step;
        }
        EXPECT_EQ(std::regex_search(all, erase), erases);
        EXPECT_EQ(std::regex_search(all, repeat), repeats);
      }
    }
  }
}

// A swatch row of 30 cells goes out as one repeated or erased run where the terminal has either,
// and cell by cell otherwise.
TEST(ScreenEncoderPicture, ARunOfOneCellGoesOutInOnePiece) {
  const Rgb swatch{0xDE, 0x29, 0x21};
  // A move and a colour (about 25 bytes), and the cells: 30 blanks, or one run of 6 bytes.
  const struct {
    TerminalTraits traits;
    bool inOnePiece;
  } cases[] = {
      {withRuns(false, false), false},
      {withRuns(true, false), true},
      {withRuns(false, true), true},
  };
  for (const auto& c : cases) {
    Rig rig(ColourDepth::TrueColour, c.traits);
    rig.show();
    for (int column = 5; column < 35; ++column) rig.picture[3][column - 1].background = swatch;
    const std::string bytes = rig.show();
    EXPECT_TRUE(showsPicture(rig, ColourDepth::TrueColour));
    if (c.inOnePiece)
      EXPECT_LE(bytes.size(), 35u) << bytes.size();
    else
      EXPECT_GE(bytes.size(), 50u) << bytes.size();
  }
}

// At 256 colours two colours with the same palette entry are the same cell: a swatch whose entry
// did not change is not sent again. At 24 bits it is.
TEST(ScreenEncoderPicture, AColourChangeThatSendsTheSameIsNoChange) {
  const Rgb before{0xDE, 0x29, 0x21}, after{0xDF, 0x2A, 0x20};
  ASSERT_EQ(colourAsSent(ColourDepth::Palette256, before),
            colourAsSent(ColourDepth::Palette256, after));
  for (const ColourDepth depth : {ColourDepth::Palette256, ColourDepth::TrueColour}) {
    Rig rig(depth, withRuns(true, true));
    for (int column = 1; column <= 10; ++column) rig.picture[0][column - 1] = {'x', before, before};
    rig.show();
    for (int column = 1; column <= 10; ++column) rig.picture[0][column - 1] = {'x', after, after};
    EXPECT_EQ(rig.show().empty(), depth == ColourDepth::Palette256);
    EXPECT_TRUE(showsPicture(rig, depth));
  }
}

// A cell right below the one written last is reached by a move of a few bytes, not a whole
// position; down never crosses the band's bottom margin, where the terminal would stop it.
TEST(ScreenEncoderPicture, TheCursorTakesTheShortestWay) {
  Rig rig(ColourDepth::TrueColour, withRuns(true, true));
  rig.picture[4][20] = {'a', {255, 255, 255}, {}};
  rig.show();
  rig.picture[5][20] = {'b', {255, 255, 255}, {}};
  EXPECT_EQ(rig.show(), "\x1b[B\bb");
  rig.picture[rows - 1][20] = {'c', {255, 255, 255}, {}};  // below the band
  EXPECT_FALSE(std::regex_search(rig.show(), std::regex("\x1b\\[[0-9]*B")));
  EXPECT_TRUE(showsPicture(rig, ColourDepth::TrueColour));
}

// The colour as sent writes the same SGR as the colour itself, at every depth.
TEST(ColourAsSent, WritesWhatTheColourItselfWrites) {
  for (const ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Palette256,
                                  ColourDepth::Basic16, ColourDepth::None}) {
    for (int level = 0; level < 256 * 256 * 256; level += 9973) {
      const Rgb colour{static_cast<std::uint8_t>(level >> 16),
                       static_cast<std::uint8_t>(level >> 8), static_cast<std::uint8_t>(level)};
      std::string own, sent;
      appendColourSgr(own, depth, ColourLayer::Background, colour);
      appendColourSgr(sent, depth, ColourLayer::Background, colourAsSent(depth, colour));
      ASSERT_EQ(own, sent) << "depth " << static_cast<int>(depth) << " level " << level;
    }
  }
}

}  // namespace
}  // namespace tindre::platform::vt
