#pragma once

#include <cstdint>
#include <string_view>

#include "platform/display.h"

namespace tindre::platform {

// A full-screen picture as large as the terminal, each cell a glyph of the 8-bit font in a colour
// of its own over a background of its own: what a view beside the editor draws on. Rows and
// columns are 1-based. The display keeps the picture and sends only the cells that changed.
class CellDisplay {
 public:
  struct Size {
    int rows = 0;
    int columns = 0;
    friend bool operator==(const Size&, const Size&) = default;
  };

  // How near the terminal comes to a cell's colours: exactly (24-bit), the nearest entry of its
  // palette (256 or 16 colours), or not at all (no colour).
  enum class ColourReach { Exact, Nearest, None };

  virtual ~CellDisplay() = default;

  virtual ColourReach colourReach() const = 0;

  // Takes the terminal for the picture (every cell blank), with mouse reports on; false when
  // there is no terminal to draw on.
  virtual bool enterPicture() = 0;
  // The picture's size now: the terminal's, learnt at the start and after each resize.
  virtual Size pictureSize() const = 0;
  virtual void drawCell(int row, int column, std::uint8_t code, Rgb foreground, Rgb background) = 0;
  virtual void bell() = 0;
  // Puts the text on the system clipboard where the terminal takes it (sent with the next flush);
  // false where it does not, or it cannot be known that it does.
  virtual bool copyToClipboard(std::string_view text) {
    (void)text;
    return false;
  }
  // Sends what changed; before every wait for input.
  virtual void flush() = 0;
  // Gives the terminal back.
  virtual void restore() = 0;
};

}  // namespace tindre::platform
