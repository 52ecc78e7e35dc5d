#pragma once

#include "platform/display.h"

namespace tindre::platform {

// The display when there is no terminal to draw on (scripts, CI): it takes the grid and every
// drawing call, and shows nothing.
class NullDisplay : public Display {
 public:
  bool enterGrid() override { return true; }
  void setPalette(const Palette&) override {}
  void drawGlyph(int, int, std::uint8_t, std::uint8_t) override {}
  void showCursor(int, int, CursorShape) override {}
  void hideCursor() override {}
  void scrollBand() override {}
  void blankRows(int, int) override {}
  void bell() override {}
  void restore() override {}
  void flush() override {}
};

}  // namespace tindre::platform
