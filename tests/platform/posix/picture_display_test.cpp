// A picture over the terminal display's cells: as half blocks read back by libvterm through a real
// pseudo-terminal, and in the pixel forms as the bytes the terminal gets, the way back included.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/grid_palette.h"
#include "platform/posix/terminal_display.h"
#include "support/kitty_pixels.h"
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
    ::testing::Values(PixelKindCase{vt::PictureKind::KittyGraphics, "\x1b_Ga=T,f=",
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

// The keys of the kitty image of this id the bytes transmit, empty where they transmit none.
std::map<std::string, std::string> kittyKeysOf(const std::string& bytes, unsigned id) {
  for (std::size_t at = bytes.find("\x1b_Ga=T,"); at != std::string::npos;
       at = bytes.find("\x1b_Ga=T,", at + 1)) {
    auto keys = testing::kittyKeys(std::string_view(bytes).substr(at + 3, bytes.find(';', at) - at - 3));
    if (keys["i"] == std::to_string(id)) return keys;
  }
  return {};
}

TEST_F(PictureDisplayTest, KittyScalesByTheWholeNumberOnlyWhereTheCellsSizeIsKnown) {
  display.usePictures(vt::PictureKind::KittyGraphics);
  const PictureBox box{5, 40, 6, 20, boxBackground};
  // 10x20 cells: the looks scaled 30 times, each pixel three cells across and one and a half rows
  // down; the first piece (the two pixels left of the clear column) sent at its own size, to be
  // shown on 6 cells by 6 rows.
  enterWithPicture(box, looks({200, 40, 10}, {10, 120, 250}));
  auto told = kittyKeysOf(show(), 7531);
  EXPECT_EQ(told["c"] + "x" + told["r"], "6x6");
  EXPECT_EQ(told["C"], "1") << "the cursor stays";
  // A terminal that tells no pixels: the pixels scaled here, to the smallest cell assumed.
  pixels(0, 0);
  display.handleResize();
  display.showPicture(box, looks({200, 40, 10}, {10, 120, 250}));
  auto guessed = kittyKeysOf(show(), 7531);
  ASSERT_FALSE(guessed.empty());
  EXPECT_FALSE(guessed.contains("c") || guessed.contains("r"));
}

// What a kitty terminal shows of the program's images, in the screen's pixels: each image as its
// last transmission gives it, at the cell the cursor stood on (libvterm follows the cells' bytes),
// that far into the cell by the placement's pixel offsets, and scaled to fill its cells from there
// where it names them; a higher layer over a lower one through its clear pixels. A deleted image
// shows nothing.
class KittyScreen {
 public:
  KittyScreen(int cellWidth, int cellHeight) : cellWidth_(cellWidth), cellHeight_(cellHeight) {}

  void feed(const std::string& bytes) {
    std::size_t done = 0;
    for (std::size_t at = bytes.find("\x1b_G"); at != std::string::npos;
         at = bytes.find("\x1b_G", done)) {
      cells_.feed(std::string_view(bytes).substr(done, at - done));
      const std::size_t end = bytes.find("\x1b\\", at);
      const std::string_view command = std::string_view(bytes).substr(at + 3, end - at - 3);
      const std::size_t semicolon = command.find(';');
      auto keys = testing::kittyKeys(command.substr(0, semicolon));
      const std::string_view payload =
          semicolon == std::string_view::npos ? std::string_view() : command.substr(semicolon + 1);
      done = end + 2;
      if (keys["a"] == "d") {
        EXPECT_EQ(keys["d"], "I");
        images_.erase(std::stoul(keys["i"]));
        continue;
      }
      if (keys["a"] == "T") {
        pending_ = {keys, cells_.cursorRow(), cells_.cursorColumn()};
        data_.clear();
      }
      data_ += payload;
      if (keys["m"] == "1") continue;
      Placed placed{testing::kittyPixels(pending_.keys, data_), pending_.row, pending_.column,
                    number("X"), number("Y"), number("c"), number("r"), number("z")};
      EXPECT_EQ(placed.pixels.error, "");
      images_[std::stoul(pending_.keys["i"])] = std::move(placed);
    }
    cells_.feed(std::string_view(bytes).substr(done));
  }

  // The colour shown at a pixel of the screen, counted from 0 at its top left.
  std::optional<Rgb> at(int x, int y) const {
    std::optional<Rgb> shown;
    int layer = -1;
    for (const auto& [id, image] : images_) {
      const int left = (image.column - 1) * cellWidth_ + image.offsetX;
      const int top = (image.row - 1) * cellHeight_ + image.offsetY;
      const int width = image.columns > 0 ? image.columns * cellWidth_ - image.offsetX : image.pixels.width;
      const int height = image.rows > 0 ? image.rows * cellHeight_ - image.offsetY : image.pixels.height;
      if (x < left || y < top || x >= left + width || y >= top + height || image.layer < layer) continue;
      const auto& pixel = image.pixels.pixels[static_cast<std::size_t>(
          (y - top) * image.pixels.height / height * image.pixels.width +
          (x - left) * image.pixels.width / width)];
      if (pixel) {
        shown = pixel;
        layer = image.layer;
      }
    }
    return shown;
  }

 private:
  struct Placed {
    testing::KittyPixels pixels;
    int row = 1, column = 1;
    int offsetX = 0, offsetY = 0, columns = 0, rows = 0, layer = 0;
  };
  struct Pending {
    std::map<std::string, std::string> keys;
    int row = 1, column = 1;
  };
  int number(const std::string& key) {
    const auto found = pending_.keys.find(key);
    return found == pending_.keys.end() ? 0 : std::stoi(found->second);
  }
  int cellWidth_, cellHeight_;
  VtermScreen cells_{24, 80};
  std::map<unsigned long, Placed> images_;
  Pending pending_;
  std::string data_;
};

struct KittyStepsCase {
  std::string name;
  int cellWidth, cellHeight;
  PictureBox box;
  int times;             // the scale the looks are shown at
  bool round = false;    // two round looks of 56x56 pixels in place of the small ones
};

// Two round looks side by side, 56x56 each with 7 clear columns between them, in the small looks'
// colours: a light spot, the look's own colour around it, a dark rim; the first look's own
// colour is entry 1, the second's entry 2.
IndexedPicture roundLooks() {
  IndexedPicture picture = looks({200, 40, 10}, {10, 120, 250});
  picture.width = 119;
  picture.height = 56;
  picture.pixels.assign(119 * 56, clear);
  for (int look = 0; look < 2; ++look)
    for (int y = 0; y < 56; ++y)
      for (int x = 0; x < 56; ++x) {
        const int rim = (x - 28) * (x - 28) + (y - 30) * (y - 30);
        const int spot = (x - 20) * (x - 20) + (y - 20) * (y - 20);
        if (rim >= 26 * 26) continue;
        picture.pixels[static_cast<std::size_t>(y * 119 + look * 63 + x)] =
            rim > 24 * 24 ? 3 : spot < 10 * 10 ? 0 : static_cast<std::uint8_t>(1 + look);
      }
  return picture;
}

std::ostream& operator<<(std::ostream& out, const KittyStepsCase& c) {
  return out << c.name;
}

class KittyStepsTest : public PictureDisplayTest,
                       public ::testing::WithParamInterface<KittyStepsCase> {};

TEST_P(KittyStepsTest, ChangesLaidOverEachLookShowItsPixelsAfterEveryStep) {
  // A change of colours goes as an image of the changed pixels, cut to where they are, over the
  // look as last sent whole: step after step, one colour and then another, one back to what it
  // was, then all of them, the screen must show the looks' pixels, as a whole drawing would.
  const KittyStepsCase& c = GetParam();
  pixels(c.cellWidth, c.cellHeight);
  display.usePictures(vt::PictureKind::KittyGraphics);
  IndexedPicture picture = c.round ? roundLooks() : looks({200, 40, 10}, {10, 120, 250});
  enterWithPicture(c.box, picture);
  KittyScreen terminal(c.cellWidth, c.cellHeight);
  terminal.feed(show());
  const auto check = [&](const std::string& step) {
    // Each picture pixel where its scaled square's middle falls, and nothing right of and below
    // the picture.
    for (int y = 0; y <= picture.height; ++y)
      for (int x = 0; x <= picture.width; ++x) {
        const bool inside = x < picture.width && y < picture.height;
        const std::uint8_t pixel =
            inside ? picture.pixels[static_cast<std::size_t>(y * picture.width + x)] : clear;
        const std::optional<Rgb> expected =
            pixel == clear ? std::nullopt : std::optional<Rgb>(picture.colours[pixel]);
        EXPECT_EQ(terminal.at((c.box.column - 1) * c.cellWidth + x * c.times + c.times / 2,
                              (c.box.row - 1) * c.cellHeight + y * c.times + c.times / 2),
                  expected)
            << step << ", pixel " << x << "," << y;
      }
  };
  check("first drawing");
  const std::vector<std::pair<std::string, std::vector<std::pair<std::size_t, Rgb>>>> steps{
      {"the first look's own colour", {{1, {0, 255, 0}}}},
      {"a colour of both looks", {{0, {90, 90, 90}}}},
      {"the first back to what it was", {{1, {200, 40, 10}}}},
      {"the second look's own colour", {{2, {30, 30, 120}}}},
      {"every colour", {{0, {1, 2, 3}}, {1, {4, 5, 6}}, {2, {7, 8, 9}}, {3, {10, 11, 12}}}},
      {"one more after that", {{2, {60, 60, 200}}}},
  };
  for (const auto& [name, changes] : steps) {
    for (const auto& [index, colour] : changes) picture.colours[index] = colour;
    display.showPicture(c.box, picture);
    const std::string bytes = show();
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << name << ": in place";
    terminal.feed(bytes);
    check(name);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, KittyStepsTest,
    ::testing::Values(
        // Each pixel three cells across and one and a half down: scaled by the terminal, the cut
        // images start and end on cells' edges, so one that starts on an odd row takes in the
        // row above.
        KittyStepsCase{"by30", 10, 20, {5, 40, 6, 20, boxBackground}, 30},
        // Four screen pixels a pixel: the cells' edges fall within the pixels sent but at every
        // fifth.
        KittyStepsCase{"by4", 10, 20, {5, 40, 1, 2, boxBackground}, 4},
        // At their own size: the cut images end where the changes do.
        KittyStepsCase{"by1", 6, 12, {5, 40, 1, 1, boxBackground}, 1},
        // Round looks, whose changes start inside a cell: a cut image may also start on the
        // cell's edge, its clear pixels there shorter than the offsets.
        KittyStepsCase{"round", 10, 20, {5, 40, 3, 12, boxBackground}, 1, true}),
    [](const ::testing::TestParamInfo<KittyStepsCase>& info) { return info.param.name; });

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
