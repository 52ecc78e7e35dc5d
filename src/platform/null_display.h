#pragma once

#include "platform/display.h"

namespace tindre::platform {

// The display when there is no terminal to draw on (scripts, CI): it takes the grid and every
// drawing call, and shows nothing.
class NullDisplay : public Display {
 public:
  bool enterGrid() override;
  void setPalette(const Palette& colours) override;
  void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) override;
  void showCursor(int row, int column, CursorShape shape) override;
  void hideCursor() override;
  void scrollBand() override;
  void blankRows(int first, int last) override;
  void bell() override;
  void restore() override;
  void flush() override;
};

}  // namespace tindre::platform
