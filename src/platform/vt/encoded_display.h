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
  void setPalette(const Palette& colours) override;
  void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) override;
  void showCursor(int row, int column, CursorShape shape) override;
  void hideCursor() override;
  void scrollBand() override;
  void blankRows(int first, int last) override;
  void bell() override;
  void showPanel(const PanelPicture& picture) override;

  bool tooSmall() const { return encoder_.tooSmall(); }
  // What gives the terminal back; also what the emergency handlers write.
  std::string_view resetSequence() const { return encoder_.resetSequence(); }
  // The notice shown while the terminal is smaller than the grid.
  static std::string tooSmallNotice() { return ScreenEncoder::tooSmallNotice(); }

 protected:
  explicit EncodedDisplay(DisplayColours colours) : encoder_(colours) {}

  ScreenEncoder encoder_;
};

}  // namespace tindre::platform::vt
