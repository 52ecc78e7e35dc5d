#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/side_panel.h"
#include "platform/vt/screen_encoder.h"

namespace tindre::platform::vt {

// What every display that draws through the screen encoder shares: the drawing calls go into the
// encoder's copy of the picture. A platform's display adds what calls the system: entering the
// grid (its size, its modes), each flush's write, and the way back.
class EncodedDisplay : public Display, public SidePanel {
 public:
  void setPalette(const Palette& colours) override { encoder_.setPalette(colours); }
  void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) override {
    encoder_.drawGlyph(row, column, code, colour);
  }
  void showCursor(int row, int column, CursorShape shape) override {
    encoder_.showCursor(row, column, shape);
  }
  void hideCursor() override { encoder_.hideCursor(); }
  void scrollBand() override { encoder_.scrollBand(); }
  void blankRows(int first, int last) override { encoder_.blankRows(first, last); }
  void bell() override { encoder_.bell(); }
  void showPanel(const PanelPicture& picture) override { encoder_.setPanel(picture); }

  bool tooSmall() const { return encoder_.tooSmall(); }
  // What gives the terminal back; also what the emergency handlers write.
  std::string_view resetSequence() const { return encoder_.resetSequence(); }
  // The notice shown while the terminal is smaller than the grid.
  static std::string tooSmallNotice() { return ScreenEncoder::tooSmallNotice(); }

 protected:
  explicit EncodedDisplay(DisplayColours colours, TerminalTraits traits = {})
      : encoder_(colours, {}, traits) {}

  ScreenEncoder encoder_;
};

}  // namespace tindre::platform::vt
