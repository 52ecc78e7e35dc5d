// A picture over the terminal display's cells: as half blocks read back by libvterm through a real
// pseudo-terminal, and in the pixel forms as the bytes the terminal gets, the way back included.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "picture/png_codec.h"
#include "platform/grid_palette.h"
#include "platform/posix/terminal_display.h"
#include "support/pty_pair.h"
#include "support/vterm_screen.h"

namespace tindre::platform::posix {
namespace {

using testing::PtyPair;
using testing::VtermScreen;

constexpr std::uint8_t clear = IndexedPicture::clearPixel;
constexpr Rgb boxBackground{0, 0, 40};

// Two looks of 2x4 pixels with a clear column between them.
IndexedPicture looks(Rgb second, Rgb third) {
  IndexedPicture picture;
  picture.width = 5;
  picture.height = 4;
  picture.pixels = {0, 1, clear, 0, 2,  //
                    1, 1, clear, 2, 2,  //
                    3, 1, clear, 3, 2,  //
                    clear, 3, clear, clear, 3};
  picture.colours = {{250, 250, 250}, second, third, {10, 10, 10}};
  return picture;
}

class PictureDisplayTest : public ::testing::Test {
 protected:
  explicit PictureDisplayTest(int rows = 24, int columns = 80) : pty(rows, columns), screen(rows, columns) {
    pixels(10, 20);
  }

  // The cell size the pseudo-terminal reports in pixels.
  void pixels(int width, int height) {
    winsize size{};
    ioctl(pty.slaveFd(), TIOCGWINSZ, &size);
    size.ws_xpixel = static_cast<unsigned short>(size.ws_col * width);
    size.ws_ypixel = static_cast<unsigned short>(size.ws_row * height);
    ioctl(pty.slaveFd(), TIOCSWINSZ, &size);
  }

  std::string show() {
    display.flush();
    EXPECT_TRUE(pty.waitForTotal(display.bytesSent()));
    std::string bytes = pty.take();
    screen.feed(bytes);
    return bytes;
  }

  // Fills the box's cells as a caller does, then shows the picture over them.
  void enterWithPicture(const PictureBox& box, const IndexedPicture& picture) {
    ASSERT_TRUE(display.enterPicture());
    for (int row = 1; row <= 24; ++row)
      for (int column = 1; column <= 80; ++column)
        display.drawCell(row, column, ' ', {}, box.background);
    display.showPicture(box, picture);
  }

  PtyPair pty;
  VtermScreen screen;
  TerminalDisplay display{pty.slaveFd()};
};

TEST_F(PictureDisplayTest, CellsShowTwoPixelsEachScaledToTheBoxAndTheBackgroundWhereClear) {
  const Rgb second{200, 40, 10}, third{10, 120, 250};
  const IndexedPicture picture = looks(second, third);
  // Room for twice the pixels (10 columns, 4 rows of two), not three times.
  const PictureBox box{3, 7, 5, 14, boxBackground};
  enterWithPicture(box, picture);
  show();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      const int row = box.row + y / 2, column = box.column + x;
      const std::uint8_t pixel = picture.pixels[static_cast<std::size_t>(y / 2 * 5 + x / 2)];
      const Rgb expected = pixel == clear ? boxBackground : picture.colours[pixel];
      const char32_t glyph = screen.glyphAt(row, column);
      // The upper pixel is the foreground of an upper half block, or the background of a lower
      // one; a blank shows the background alone.
      const bool upper = y % 2 == 0;
      Rgb shown;
      if (glyph == U'\u2580')
        shown = upper ? screen.foregroundAt(row, column) : screen.backgroundAt(row, column);
      else if (glyph == U'\u2584')
        shown = upper ? screen.backgroundAt(row, column) : screen.foregroundAt(row, column);
      else
        shown = screen.backgroundAt(row, column);
      EXPECT_EQ(shown, expected) << "pixel " << x << "," << y;
    }
  }
  // Nothing outside the box: the row below and the column right of the picture keep the fill.
  EXPECT_EQ(screen.glyphAt(box.row + 4, box.column), U' ');
  EXPECT_EQ(screen.backgroundAt(box.row, box.column + 10), boxBackground);
}

TEST_F(PictureDisplayTest, CellsOfANewColourAreTheOnlyOnesSentAgain) {
  const PictureBox box{2, 2, 10, 30, boxBackground};
  enterWithPicture(box, looks({200, 40, 10}, {10, 120, 250}));
  show();
  const std::string same = (display.showPicture(box, looks({200, 40, 10}, {10, 120, 250})), show());
  display.showPicture(box, looks({0, 255, 0}, {10, 120, 250}));
  const std::string step = show();
  EXPECT_EQ(same.find("\xe2\x96"), std::string::npos) << "nothing changed, nothing drawn";
  // The second shade's pixels (5 of them, scaled 6 times: 30 cells of the 12 rows) and no more.
  // Scaled an even number of times, each cell holds one pixel twice: a blank in its colour.
  EXPECT_NE(step.find("48;2;0;255;0"), std::string::npos);
  EXPECT_EQ(screen.backgroundAt(box.row, box.column + 6), (Rgb{0, 255, 0}));
  EXPECT_LT(step.size(), 2000u);
}

TEST_F(PictureDisplayTest, WithPaletteEntriesAColourChangeIsTheEntrysAlone) {
  // The colours the terminal told for 240 on: four digits a channel, or two where they say it.
  vt::PictureEntries before{};
  for (std::size_t i = 0; i < before.size(); ++i)
    before[i] = {static_cast<std::uint16_t>(0x1234 + i), 0x5678, 0x9abc};
  before[2] = vt::entryColourOf({0x62, 0x62, 0x62});
  display.usePaletteEntries(before);
  const PictureBox box{2, 2, 10, 30, boxBackground};
  enterWithPicture(box, looks({200, 40, 10}, {10, 120, 250}));
  const std::string first = show();
  // Each colour an entry from 240 on, set before the cells are drawn in it.
  EXPECT_NE(first.find("\x1b]4;241;rgb:c8/28/0a\x1b\\"), std::string::npos);
  ASSERT_NE(first.find("48;5;241"), std::string::npos);
  EXPECT_LT(first.find("\x1b]4;241;"), first.find("48;5;241"));
  const auto colour = screen.backgroundColourAt(box.row, box.column + 6);
  EXPECT_EQ(colour.kind, VtermScreen::CellColour::Kind::Indexed);
  EXPECT_EQ(colour.index, 241);
  display.showPicture(box, looks({0, 255, 0}, {10, 120, 250}));
  EXPECT_EQ(show(), "\x1b]4;241;rgb:00/ff/00\x1b\\") << "no cell again";
  // Every entry set has the colour it had before again on the way back, and no other is touched.
  const std::string reset(display.resetSequence());
  for (const std::string_view setting :
       {"\x1b]4;240;rgb:1234/5678/9abc\x1b\\", "\x1b]4;241;rgb:1235/5678/9abc\x1b\\",
        "\x1b]4;242;rgb:62/62/62\x1b\\", "\x1b]4;243;rgb:1237/5678/9abc\x1b\\"})
    EXPECT_NE(reset.find(setting), std::string::npos) << setting.substr(1);
  EXPECT_EQ(reset.find("\x1b]4;244;"), std::string::npos);
  EXPECT_EQ(reset.find("\x1b]104;"), std::string::npos);
}

struct PixelKindCase {
  vt::PictureKind kind;
  std::string_view start;  // how the drawing begins
  std::string_view reset;  // what the way back holds for it, when anything
};

class PixelPictureTest : public PictureDisplayTest,
                         public ::testing::WithParamInterface<PixelKindCase> {};

TEST_P(PixelPictureTest, DrawnOnceAtTheBoxAgainOnAChangeAndTakenAwayOnTheWayBack) {
  const PixelKindCase& c = GetParam();
  display.usePictures(c.kind);
  const PictureBox box{5, 40, 6, 20, boxBackground};
  enterWithPicture(box, looks({200, 40, 10}, {10, 120, 250}));
  const std::string first = show();
  const std::size_t at = first.find(c.start);
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(first.substr(0, at).ends_with("\x1b[5;40H")) << "placed at the box";
  EXPECT_EQ(show().find(c.start), std::string::npos) << "the same picture is not sent again";
  display.showPicture(box, looks({0, 255, 0}, {10, 120, 250}));
  const std::string step = show();
  // Cut between the looks: the first is drawn again, the second, whose colours stayed, is not.
  const auto count = [&](const std::string& bytes) {
    int n = 0;
    for (std::size_t at = bytes.find(c.start); at != std::string::npos; at = bytes.find(c.start, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(first), 2);
  EXPECT_EQ(count(step), 1);
  EXPECT_TRUE(step.substr(0, step.find(c.start)).ends_with("\x1b[5;40H")) << "the first look";
  EXPECT_EQ(step.find("\x1b[2J"), std::string::npos) << "replaced in place, no redraw";
  EXPECT_EQ(std::string(display.resetSequence()).find(c.reset) != std::string::npos,
            true);
  // Gone: the kitty image deleted, the others drawn over by the cells.
  display.hidePicture();
  const std::string hidden = show();
  if (c.kind == vt::PictureKind::KittyGraphics)
    EXPECT_NE(hidden.find(c.reset), std::string::npos);
  else
    EXPECT_NE(hidden.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(hidden.find(c.start), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PixelPictureTest,
    ::testing::Values(PixelKindCase{vt::PictureKind::KittyGraphics, "\x1b_Ga=T,f=100,i=",
                                    "\x1b_Ga=d,d=I,i="},
                      PixelKindCase{vt::PictureKind::Sixel, "\x1bP0;1;0q\"1;1;", ""},
                      PixelKindCase{vt::PictureKind::InlineImages,
                                    "\x1b]1337;File=inline=1;", ""}));

TEST_F(PictureDisplayTest, AfterAResizeThePictureIsDrawnAgainToTheNewCells) {
  display.usePictures(vt::PictureKind::Sixel);
  const PictureBox box{5, 40, 6, 20, boxBackground};
  enterWithPicture(box, looks({200, 40, 10}, {10, 120, 250}));
  show();
  pixels(5, 10);  // half the pixels a cell: half the scale
  display.handleResize();
  for (int row = 1; row <= 24; ++row)
    for (int column = 1; column <= 80; ++column)
      display.drawCell(row, column, ' ', {}, box.background);
  display.showPicture(box, looks({200, 40, 10}, {10, 120, 250}));
  // Half the scale: 60 pixels high (four rows of 15).
  EXPECT_NE(show().find(";60#1;2;"), std::string::npos);
}

TEST_F(PictureDisplayTest, KittyScalesByTheWholeNumberOnlyWhereTheCellsSizeIsKnown) {
  display.usePictures(vt::PictureKind::KittyGraphics);
  const PictureBox box{5, 40, 6, 20, boxBackground};
  // 10x20 cells: the looks scaled 30 times, each pixel three cells across and one and a half rows
  // down; the first piece (the two pixels left of the clear column) sent at its own size, to be
  // shown on 6 cells by 6 rows.
  enterWithPicture(box, looks({200, 40, 10}, {10, 120, 250}));
  const std::string told = show();
  EXPECT_NE(told.find("\x1b_Ga=T,f=100,i=7531,q=2,C=1,c=6,r=6,"), std::string::npos);
  // A terminal that tells no pixels: the pixels scaled here, to the smallest cell assumed.
  pixels(0, 0);
  display.handleResize();
  display.showPicture(box, looks({200, 40, 10}, {10, 120, 250}));
  const std::string guessed = show();
  EXPECT_NE(guessed.find("\x1b_Ga=T,f=100,i=7531,q=2,C=1,m="), std::string::npos);
  EXPECT_EQ(guessed.find(",c="), std::string::npos);
}

// What a kitty terminal holds of the program's images: each id's pixels as its last PNG gives
// them, nothing for a deleted one.
class KittyImages {
 public:
  void feed(const std::string& bytes) {
    for (std::size_t at = bytes.find("\x1b_G"); at != std::string::npos;
         at = bytes.find("\x1b_G", at + 1)) {
      const std::size_t end = bytes.find("\x1b\\", at);
      const std::string command = bytes.substr(at + 3, end - at - 3);
      const std::size_t semicolon = command.find(';');
      const std::string keys = command.substr(0, semicolon);
      if (keys.starts_with("a=d,d=I,i=")) {
        images_.erase(std::stoul(keys.substr(10)));
        continue;
      }
      if (keys.starts_with("a=T,")) {
        const std::size_t id = keys.find("i=");
        current_ = std::stoul(keys.substr(id + 2));
        data_.clear();
      }
      data_ += command.substr(semicolon + 1);
      if (keys.ends_with("m=0")) images_[current_] = decoded(data_);
    }
  }
  // The picture `over` shows laid on `under`, through its clear pixels.
  std::vector<std::optional<Rgb>> shown(unsigned under, unsigned over) const {
    std::vector<std::optional<Rgb>> pixels = images_.at(under);
    if (const auto laid = images_.find(over); laid != images_.end())
      for (std::size_t i = 0; i < pixels.size() && i < laid->second.size(); ++i)
        if (laid->second[i]) pixels[i] = laid->second[i];
    return pixels;
  }

 private:
  static std::vector<std::optional<Rgb>> decoded(const std::string& base64) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string png;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : base64) {
      if (c == '=') break;
      bits = bits << 6 | static_cast<std::uint32_t>(alphabet.find(c));
      if ((count += 6) >= 8) {
        count -= 8;
        png += static_cast<char>((bits >> count) & 0xFF);
      }
    }
    const auto read = picture::PngCodec::decode(
        std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    std::vector<std::optional<Rgb>> pixels;
    if (const auto* image = std::get_if<picture::DecodedPng>(&read))
      for (const picture::Rgba& pixel : image->pixels)
        pixels.push_back(pixel.alpha == 0 ? std::nullopt
                                          : std::optional<Rgb>(Rgb{pixel.red, pixel.green, pixel.blue}));
    else
      ADD_FAILURE() << std::get<std::string>(read);
    return pixels;
  }
  std::map<unsigned long, std::vector<std::optional<Rgb>>> images_;
  unsigned long current_ = 0;
  std::string data_;
};

TEST_F(PictureDisplayTest, KittyChangesLaidOverEachLookShowItsPixelsAfterEveryStep) {
  // A change of colours goes as an image of the changed pixels over the look as last sent whole:
  // step after step, one colour and then another, one back to what it was, then all of them, the
  // two together must show the look's pixels, as a whole drawing would.
  display.usePictures(vt::PictureKind::KittyGraphics);
  const PictureBox box{5, 40, 6, 20, boxBackground};
  IndexedPicture picture = looks({200, 40, 10}, {10, 120, 250});
  enterWithPicture(box, picture);
  KittyImages terminal;
  terminal.feed(show());
  const auto check = [&](const std::string& step) {
    // The looks as cut between them: two pixels wide, then three from the clear column on.
    for (const auto& [piece, left, width] : {std::tuple{0u, 0, 2}, std::tuple{1u, 2, 3}}) {
      std::vector<std::optional<Rgb>> expected;
      for (int y = 0; y < picture.height; ++y)
        for (int x = left; x < left + width; ++x) {
          const std::uint8_t pixel = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
          expected.push_back(pixel == clear ? std::nullopt : std::optional<Rgb>(picture.colours[pixel]));
        }
      EXPECT_EQ(terminal.shown(7531 + piece, 7631 + piece), expected) << step << ", look " << piece;
    }
  };
  check("first drawing");
  const std::vector<std::pair<std::string, std::vector<std::pair<std::size_t, Rgb>>>> steps{
      {"the first look's own colour", {{1, {0, 255, 0}}}},
      {"a colour of both looks", {{0, {90, 90, 90}}}},
      {"the first back to what it was", {{1, {200, 40, 10}}}},
      {"every colour", {{0, {1, 2, 3}}, {1, {4, 5, 6}}, {2, {7, 8, 9}}, {3, {10, 11, 12}}}},
      {"one more after that", {{2, {60, 60, 200}}}},
  };
  for (const auto& [name, changes] : steps) {
    for (const auto& [index, colour] : changes) picture.colours[index] = colour;
    display.showPicture(box, picture);
    const std::string bytes = show();
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << name << ": in place";
    terminal.feed(bytes);
    check(name);
  }
}

TEST_F(PictureDisplayTest, WithoutColourNoPictureIsDrawn) {
  TerminalDisplay plain{pty.slaveFd(), {vt::ColourDepth::None, false, true}};
  EXPECT_FALSE(plain.showsPictures());
  EXPECT_TRUE(display.showsPictures());
}

// Beside the editor's grid: the picture is part of the panel, shown only with it.
class PanelPictureTest : public PictureDisplayTest {
 protected:
  PanelPictureTest() : PictureDisplayTest(30, 110) {}
  const PictureBox box{15, 82, 15, 23, {}};
};

TEST_F(PanelPictureTest, AsCellsItIsDrawnInThePanelsColumnsAndGoesWithThePanel) {
  ASSERT_TRUE(display.enterGrid());
  display.setPalette(gridPalette);
  display.showPanel({});
  display.showPicture(box, looks({200, 40, 10}, {10, 120, 250}));
  show();
  // Scaled four times (23 cells by 15 rows of two): each cell one pixel twice, a blank in its
  // colour: white, then the second shade.
  EXPECT_EQ(screen.glyphAt(15, 82), U' ');
  EXPECT_EQ(screen.backgroundAt(15, 82), (Rgb{250, 250, 250}));
  EXPECT_EQ(screen.backgroundAt(15, 86), (Rgb{200, 40, 10}));
  // A new panel keeps the picture in it.
  display.showPanel({});
  show();
  EXPECT_EQ(screen.backgroundAt(15, 82), (Rgb{250, 250, 250}));
  display.hidePicture();
  show();
  EXPECT_NE(screen.backgroundAt(15, 82), (Rgb{250, 250, 250}));
  EXPECT_EQ(screen.glyphAt(15, 82), U' ');
}

TEST_F(PanelPictureTest, InPixelsItWaitsForRoomForThePanel) {
  display.usePictures(vt::PictureKind::Sixel);
  pty.resize(30, 100);  // narrower than the grid and the panel
  screen.resize(30, 100);
  ASSERT_TRUE(display.enterGrid());
  display.setPalette(gridPalette);
  display.showPicture(box, looks({200, 40, 10}, {10, 120, 250}));
  EXPECT_EQ(show().find("\x1bP"), std::string::npos);
  pty.resize(30, 110);
  display.handleResize();
  const std::string wide = show();
  const std::size_t at = wide.find("\x1bP0;1;0q");
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(wide.substr(0, at).ends_with("\x1b[15;82H"));
}

}  // namespace
}  // namespace tindre::platform::posix
