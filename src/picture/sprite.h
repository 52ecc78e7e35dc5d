#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "palette/palette_record.h"
#include "platform/picture_display.h"

namespace tindre::picture {

using Rgb = platform::Rgb;

// A creature's picture in four shades, lightest (0) to darkest (3). Shades 1 and 2 take the
// record's colours 1 and 2; 0 and 3 keep the colours the picture gives them.
struct Sprite {
  static constexpr int shadeCount = 4;
  static constexpr std::uint8_t clear = platform::IndexedPicture::clearPixel;

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> shades;  // row-major: a shade, or clear where the background shows
  std::array<Rgb, shadeCount> pictureColours{};  // each shade's colour in the picture
  friend bool operator==(const Sprite&, const Sprite&) = default;
};

class SpriteReader {
 public:
  // The sprite a PNG file's bytes hold, or why they hold none ("12 colours; a sprite has at
  // most 4", "not a PNG"). An indexed PNG of at most four entries gives its shades in entry
  // order; any other PNG its distinct colours, lightest first. Fully transparent pixels are clear.
  static std::variant<Sprite, std::string> read(std::span<const std::uint8_t> bytes);
};

// The pictures built from a sprite and a record's colours, as a display takes them.
class SpriteLooks {
 public:
  // The normal look, a gap, then the shiny look, in one picture.
  static platform::IndexedPicture sideBySide(const Sprite& sprite, const RecordBytes& record);
  // The normal look above, a gap, the shiny look below.
  static platform::IndexedPicture stacked(const Sprite& sprite, const RecordBytes& record);
  // The two looks laid out for a room of this many pixels: side by side, or stacked where side by
  // side would have to be shrunk more; shrunk, each look alone so that both keep one shape, only
  // as far as the room needs. Side by side as they are where the room is not known (empty).
  static platform::IndexedPicture fitted(const Sprite& sprite, const RecordBytes& record,
                                         platform::PictureRoom room);
  // How a shrink cuts each side into blocks, centred on it: the pixels left over split evenly
  // between its two ends, with a block more where only that splits them evenly (a symmetric shape
  // stays symmetric), or as few blocks as cover it (for a room that has no place for one more).
  enum class Blocks { Even, Fewest };
  // The sprite with a pixel for each `shrink` by `shrink` block, each block's outline and shading
  // kept as a display's shrink keeps them (the darker shade before the lighter).
  static Sprite shrunk(const Sprite& sprite, int shrink, Blocks blocks = Blocks::Even);
  // Without a sprite: the four colours as squares in a row, normal 1 and 2, shiny 1 and 2.
  static platform::IndexedPicture colourStrip(const RecordBytes& record);
  // The clear pixels between the two looks side by side: an eighth of the sprite's width, at
  // least one (stacked, an eighth of its height).
  static int gapOf(const Sprite& sprite);
  static constexpr int stripSquare = 16;
};

}  // namespace tindre::picture
