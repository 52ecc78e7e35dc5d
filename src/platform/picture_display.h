#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace tindre::platform {

// A small picture in a few colours: each pixel an index into colours, or clearPixel where the
// background shows. Indexed rather than true-colour so that a display may redraw a change of one
// colour as just that (a palette register, a re-sent entry) instead of every pixel again.
struct IndexedPicture {
  static constexpr std::uint8_t clearPixel = 0xFF;
  // At most this many colours: every way of drawing (cells, sixel, kitty) takes them.
  static constexpr std::size_t maxColours = 16;

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major, width * height
  std::vector<Rgb> colours;
  friend bool operator==(const IndexedPicture&, const IndexedPicture&) = default;
};

// Where on the screen a picture goes: a box of cells, 1-based, that it is fitted into (scaled by a
// whole number, never smoothed, kept at the top left of the box). The caller fills the box's
// cells with the background; drawn as cells, the picture's clear pixels show it.
struct PictureBox {
  int row = 1;
  int column = 1;
  int rows = 0;
  int columns = 0;
  Rgb background;
  friend bool operator==(const PictureBox&, const PictureBox&) = default;
};

// The pixels of a picture that a box holds drawn one to one: two a cell drawn as half blocks, as
// many as a cell has drawn as the terminal's pixels. A picture larger than that is shrunk.
struct PictureRoom {
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureRoom&, const PictureRoom&) = default;
};

// A display that can show a picture over its cells: as pixels where the terminal shows pixels,
// as coloured half-block cells where it does not. The picture is sent with the display's next
// flush; showing the same pixels with other colours costs only the change of colours where the
// way of drawing allows it. Every way out of the program leaves no picture behind.
class PictureDisplay {
 public:
  // The line shown in place of a picture on a display that shows none.
  static constexpr std::string_view noPictureLine = "no colour, no picture";

  virtual ~PictureDisplay() = default;

  // Whether any picture can be shown at all (none without colour, for instance).
  virtual bool showsPictures() const = 0;
  // The room the box gives a picture in the way of drawing decided, so that a caller can lay out
  // what it shows to shrink it least.
  virtual PictureRoom roomIn(const PictureBox& box) const = 0;
  virtual void showPicture(const PictureBox& box, const IndexedPicture& picture) = 0;
  // Takes the picture away again; the cells under it are the display's own once more (drawn as
  // cells, the picture's cells stay until the caller draws its own there).
  virtual void hidePicture() = 0;
};

}  // namespace tindre::platform
