// The drawing calls every encoded display shares, into the screen encoder's copy.
#include "platform/vt/encoded_display.h"

namespace tindre::platform::vt {

void EncodedDisplay::setPalette(const Palette& colours) {
  encoder_.setPalette(colours);
}

void EncodedDisplay::drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) {
  encoder_.drawGlyph(row, column, code, colour);
}

void EncodedDisplay::showCursor(int row, int column, CursorShape shape) {
  encoder_.showCursor(row, column, shape);
}

void EncodedDisplay::hideCursor() {
  encoder_.hideCursor();
}

void EncodedDisplay::scrollBand() {
  encoder_.scrollBand();
}

void EncodedDisplay::blankRows(int first, int last) {
  encoder_.blankRows(first, last);
}

void EncodedDisplay::bell() {
  encoder_.bell();
}

void EncodedDisplay::showPanel(const PanelPicture& picture) {
  encoder_.setPanel(picture);
}

}  // namespace tindre::platform::vt
