// The display that shows nothing, for runs without a terminal.
#include "platform/null_display.h"

namespace tindre::platform {

bool NullDisplay::enterGrid() {
  return true;
}
void NullDisplay::setPalette(const Palette&) {}
void NullDisplay::drawGlyph(int, int, std::uint8_t, std::uint8_t) {}
void NullDisplay::showCursor(int, int, CursorShape) {}
void NullDisplay::hideCursor() {}
void NullDisplay::scrollBand() {}
void NullDisplay::blankRows(int, int) {}
void NullDisplay::bell() {}
void NullDisplay::restore() {}
void NullDisplay::flush() {}

}  // namespace tindre::platform
