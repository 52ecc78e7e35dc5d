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

CellDisplay::ColourReach EncodedDisplay::colourReach() const {
  switch (encoder_.colours().depth) {
    case ColourDepth::TrueColour:
      return ColourReach::Exact;
    case ColourDepth::Palette256:
    case ColourDepth::Basic16:
      return ColourReach::Nearest;
    case ColourDepth::None:
      break;
  }
  return ColourReach::None;
}

CellDisplay::Size EncodedDisplay::pictureSize() const {
  return {encoder_.gridSize().rows, encoder_.gridSize().columns};
}

void EncodedDisplay::drawCell(int row, int column, std::uint8_t code, Rgb foreground,
                              Rgb background) {
  encoder_.drawCell(row, column, code, foreground, background);
}

void EncodedDisplay::fitGridTo(ScreenEncoder::TerminalSize size) {
  // A terminal that does not tell its size gets the smallest picture that has room for a view.
  constexpr GridSize unknown{24, 80};
  encoder_.resizeGrid({size.rows > 0 ? size.rows : unknown.rows,
                       size.columns > 0 ? size.columns : unknown.columns});
}

}  // namespace tindre::platform::vt
