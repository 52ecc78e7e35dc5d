// The side panel through the screen encoder alone, its bytes fed straight to libvterm.
#include <gtest/gtest.h>

#include <string>

#include "console/text_screen.h"
#include "platform/posix/screen_encoder_driving.h"
#include "platform/vt/screen_encoder.h"
#include "support/vterm_screen.h"

namespace tindre::platform::vt {
namespace {

using Size = ScreenEncoder::TerminalSize;
using testing::frame;
using testing::print;
using tindre::testing::VtermScreen;

constexpr Rgb black{0, 0, 0};
constexpr Rgb swatch{0xDE, 0x29, 0x21};
constexpr Rgb label{170, 170, 170};

// A swatch of two cells and a label beside it on the row.
PanelPicture pictureOn(int row, std::string_view text = "normal 1") {
  PanelPicture picture{};
  picture[row - 1][1].background = picture[row - 1][2].background = swatch;
  for (std::size_t i = 0; i < text.size(); ++i) picture[row - 1][4 + i] = {text[i], label, black};
  return picture;
}

// The panel's text on a row, from the first column right of the grid.
std::string panelText(const VtermScreen& screen, int row) {
  const std::string whole = screen.rowText(row);
  return whole.size() > 80 ? whole.substr(80) : "";
}

bool panelShownOn(const VtermScreen& screen, int row, std::string_view text = "normal 1") {
  return panelText(screen, row) == "    " + std::string(text) &&
         screen.backgroundAt(row, 82) == swatch && screen.backgroundAt(row, 83) == swatch &&
         screen.backgroundAt(row, 84) == black && screen.foregroundAt(row, 85) == label;
}

struct Rig {
  explicit Rig(Size size) : screen(size.rows ? size.rows : 30, size.columns ? size.columns : 110) {
    encoder.enterGrid(size);
    encoder.setPalette(gridPalette);
  }
  void show() { screen.feed(frame(encoder)); }
  ScreenEncoder encoder;
  VtermScreen screen;
};

TEST(ScreenEncoderPanel, ShownOnlyWhereTheTerminalHasRoomBesideTheGrid) {
  const struct {
    Size size;
    bool shown;
  } cases[] = {
      {{30, 110}, true}, {{30, 104}, true},  {{30, 103}, false},
      {{30, 80}, false}, {{29, 110}, false},  // too small: the notice instead
      {{0, 0}, false},                        // no size known: nothing drawn past the grid
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size.rows << "x" << c.size.columns);
    Rig with(c.size);
    Rig without(c.size);
    for (Rig* rig : {&with, &without}) print(rig->encoder, 3, 1, "normal");
    with.encoder.setPanel(pictureOn(3));
    const std::string bytes = frame(with.encoder);
    EXPECT_EQ(with.encoder.panelShown(), c.shown);
    if (!c.shown) {
      EXPECT_EQ(bytes, frame(without.encoder)) << "no byte of the panel is sent";
      continue;
    }
    with.screen.feed(bytes);
    EXPECT_TRUE(panelShownOn(with.screen, 3)) << panelText(with.screen, 3);
    EXPECT_EQ(with.screen.rowText(3).substr(0, 6), "normal");
    EXPECT_EQ(frame(with.encoder), "") << "an unchanged panel sends nothing";
  }
}

// The scroll region and the erase to the end of a row reach the panel's columns too.
TEST(ScreenEncoderPanel, KeptInPlaceThroughScrollsErasesAndResizes) {
  Rig rig({30, 110});
  print(rig.encoder, 3, 1, std::string(70, 'x'));
  print(rig.encoder, 29, 1, "bottom");
  rig.encoder.setPanel(pictureOn(3));
  rig.show();
  ASSERT_TRUE(panelShownOn(rig.screen, 3));

  print(rig.encoder, 3, 5, std::string(66, ' '));  // the row's tail is erased
  rig.show();
  EXPECT_EQ(rig.screen.rowText(3).substr(0, 4), "xxxx");
  EXPECT_TRUE(panelShownOn(rig.screen, 3)) << panelText(rig.screen, 3);

  for (int scrolls = 0; scrolls < 3; ++scrolls) {
    rig.encoder.scrollBand();
    rig.show();
    EXPECT_TRUE(panelShownOn(rig.screen, 3)) << "after scroll " << scrolls + 1;
    EXPECT_EQ(panelText(rig.screen, 2), "") << "after scroll " << scrolls + 1;
  }
  EXPECT_EQ(rig.screen.rowText(26), "bottom");

  rig.encoder.resize({30, 90});
  rig.screen.resize(30, 90);
  rig.show();
  EXPECT_EQ(panelText(rig.screen, 3), "");
  EXPECT_EQ(rig.screen.backgroundAt(3, 82), black);
  rig.encoder.resize({30, 110});
  rig.screen.resize(30, 110);
  rig.show();
  EXPECT_TRUE(panelShownOn(rig.screen, 3));
  EXPECT_EQ(rig.screen.rowText(26), "bottom");
}

TEST(ScreenEncoderPanel, ANewPictureReplacesTheOldAndTheGridForgetsIt) {
  Rig rig({30, 110});
  rig.encoder.setPanel(pictureOn(3));
  rig.show();
  rig.encoder.setPanel(pictureOn(6, "shiny 2"));
  rig.show();
  EXPECT_EQ(panelText(rig.screen, 3), "");
  EXPECT_EQ(rig.screen.backgroundAt(3, 82), black);
  EXPECT_TRUE(panelShownOn(rig.screen, 6, "shiny 2"));

  rig.encoder.leaveGrid();
  rig.encoder.enterGrid({30, 110});
  VtermScreen fresh(30, 110);
  fresh.feed(frame(rig.encoder));
  EXPECT_EQ(panelText(fresh, 6), "") << "the panel went with the grid";
}

// With nothing to show beside it, a wide terminal gets the grid's bytes exactly as a narrow one.
TEST(ScreenEncoderPanel, AWideTerminalWithNoPanelGetsTheSameBytes) {
  Rig wide({30, 110});
  Rig narrow({30, 80});
  for (Rig* rig : {&wide, &narrow}) {
    print(rig->encoder, 3, 1, std::string(70, 'x'));
    print(rig->encoder, 29, 1, "bottom");
  }
  EXPECT_EQ(frame(wide.encoder), frame(narrow.encoder));
  for (Rig* rig : {&wide, &narrow}) {
    print(rig->encoder, 3, 5, std::string(66, ' '));
    rig->encoder.scrollBand();
    rig->encoder.showCursor(29, 1, CursorShape::Block);
  }
  EXPECT_EQ(frame(wide.encoder), frame(narrow.encoder));
  wide.encoder.setPanel(PanelPicture{});  // a blank picture is nothing to send
  EXPECT_EQ(frame(wide.encoder), "");
}

// A panel's character never reaches the terminal as a control.
TEST(ScreenEncoderPanel, OnlyPrintableCharactersAreSent) {
  Rig rig({30, 110});
  PanelPicture picture{};
  picture[0][0] = {'\x1b', label, black};
  picture[0][1] = {'\x07', label, black};
  picture[0][2] = {'\x7f', label, black};
  picture[0][3] = {'\xC4', label, black};
  picture[0][4] = {'~', label, black};
  rig.encoder.setPanel(picture);
  const std::string bytes = frame(rig.encoder);
  EXPECT_EQ(bytes.find('\x07'), std::string::npos);
  EXPECT_EQ(bytes.find('\x7f'), std::string::npos);
  EXPECT_EQ(bytes.find('\xC4'), std::string::npos);
  rig.screen.feed(bytes);
  EXPECT_EQ(panelText(rig.screen, 1), "    ~");
  EXPECT_EQ(rig.screen.bells(), 0);
}

}  // namespace
}  // namespace tindre::platform::vt
