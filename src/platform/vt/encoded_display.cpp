// What an encoded display decides beyond forwarding: how near its colours come, and a picture
// that follows the terminal's size.
#include "platform/vt/encoded_display.h"

namespace tindre::platform::vt {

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

void EncodedDisplay::fitGridTo(ScreenEncoder::TerminalSize size) {
  // A terminal that does not tell its size gets the smallest picture that has room for a view.
  constexpr GridSize unknown{24, 80};
  encoder_.drawAsPicture();
  encoder_.resizeGrid({size.rows > 0 ? size.rows : unknown.rows,
                       size.columns > 0 ? size.columns : unknown.columns});
}

}  // namespace tindre::platform::vt
