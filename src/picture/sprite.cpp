// The shade mapping: which of a picture's colours is which of the sprite's four shades.
#include "picture/sprite.h"

#include <algorithm>
#include <tuple>

#include "palette/colour_format.h"
#include "picture/png_codec.h"
#include "platform/vt/picture_encoding.h"

namespace tindre::picture {
namespace {

// Lightness as the eye weighs the channels (the luma of Rec. 601), in whole numbers.
int lightnessOf(Rgb colour) {
  return 299 * colour.red + 587 * colour.green + 114 * colour.blue;
}

// The k distinct colours in order, lightest first, onto the four shades: the lightest stays the
// lightest and the darkest the darkest whatever k is, so that a picture of two or three shades
// keeps its outline and highlight as drawn and its middle shades take the record's colours.
constexpr std::array<std::array<std::uint8_t, 4>, 5> shadesForCount{{
    {},
    {0},
    {0, 3},
    {0, 1, 3},
    {0, 1, 2, 3},
}};

Rgb rgbOf(const Rgba& pixel) {
  return {pixel.red, pixel.green, pixel.blue};
}

std::string tooManyColours(std::size_t found) {
  return std::to_string(found) + " colours; a sprite has at most " +
         std::to_string(Sprite::shadeCount);
}

// An indexed PNG of at most four entries: entry k is shade k.
std::variant<Sprite, std::string> byEntryOrder(const DecodedPng& png) {
  Sprite sprite{png.width, png.height, {}, {}};
  for (std::size_t k = 0; k < png.palette.size(); ++k) sprite.pictureColours[k] = rgbOf(png.palette[k]);
  sprite.shades.reserve(png.entries.size());
  for (const std::uint8_t entry : png.entries)
    sprite.shades.push_back(png.palette[entry].alpha == 0 ? Sprite::clear : entry);
  return sprite;
}

// Any other PNG: its distinct opaque colours, lightest first.
std::variant<Sprite, std::string> byLightness(const DecodedPng& png) {
  std::vector<Rgb> colours;
  for (const Rgba& pixel : png.pixels) {
    if (pixel.alpha == 0) continue;
    const Rgb colour = rgbOf(pixel);
    if (std::find(colours.begin(), colours.end(), colour) != colours.end()) continue;
    colours.push_back(colour);
    // Past four only the count is still wanted, for the refusal.
    if (colours.size() > static_cast<std::size_t>(Sprite::shadeCount)) break;
  }
  if (colours.size() > static_cast<std::size_t>(Sprite::shadeCount)) {
    std::vector<std::uint32_t> all;
    all.reserve(png.pixels.size());
    for (const Rgba& pixel : png.pixels)
      if (pixel.alpha != 0)
        all.push_back(static_cast<std::uint32_t>(pixel.red) << 16 | pixel.green << 8 | pixel.blue);
    std::sort(all.begin(), all.end());
    return tooManyColours(static_cast<std::size_t>(std::unique(all.begin(), all.end()) - all.begin()));
  }
  std::sort(colours.begin(), colours.end(), [](Rgb a, Rgb b) {
    const int la = lightnessOf(a);
    const int lb = lightnessOf(b);
    if (la != lb) return la > lb;
    return std::tie(a.red, a.green, a.blue) > std::tie(b.red, b.green, b.blue);
  });
  const auto& shadeOf = shadesForCount[colours.size()];
  Sprite sprite{png.width, png.height, {}, {}};
  for (std::size_t k = 0; k < colours.size(); ++k) sprite.pictureColours[shadeOf[k]] = colours[k];
  sprite.shades.reserve(png.pixels.size());
  for (const Rgba& pixel : png.pixels) {
    if (pixel.alpha == 0) {
      sprite.shades.push_back(Sprite::clear);
      continue;
    }
    const auto found = std::find(colours.begin(), colours.end(), rgbOf(pixel));
    sprite.shades.push_back(shadeOf[static_cast<std::size_t>(found - colours.begin())]);
  }
  return sprite;
}

}  // namespace

std::variant<Sprite, std::string> SpriteReader::read(std::span<const std::uint8_t> bytes) {
  auto decoded = PngCodec::decode(bytes);
  if (auto* refusal = std::get_if<std::string>(&decoded)) return std::move(*refusal);
  const DecodedPng& png = std::get<DecodedPng>(decoded);
  const bool visible = std::any_of(png.pixels.begin(), png.pixels.end(),
                                   [](const Rgba& pixel) { return pixel.alpha != 0; });
  if (!visible) return std::string("every pixel is transparent");
  if (png.indexed && png.palette.size() <= static_cast<std::size_t>(Sprite::shadeCount))
    return byEntryOrder(png);
  return byLightness(png);
}

namespace {

// The gap between the looks along a side of this length.
int gapAlong(int length) {
  return std::max(1, length / 8);
}

// The two looks in one picture, the shiny one offsetX pixels right of and offsetY below the normal
// one: 0 and 3 are the picture's own colours; 1 and 2 the normal look's, 4 and 5 the shiny look's.
platform::IndexedPicture bothLooks(const Sprite& sprite, const RecordBytes& record, int width,
                                   int height, int offsetX, int offsetY) {
  const auto colours = ColourFormat::coloursOf(record);
  constexpr std::array<std::uint8_t, Sprite::shadeCount> normal{0, 1, 2, 3};
  constexpr std::array<std::uint8_t, Sprite::shadeCount> shiny{0, 4, 5, 3};
  platform::IndexedPicture picture;
  picture.colours = {sprite.pictureColours[0], colours[0].rgb, colours[1].rgb,
                     sprite.pictureColours[3], colours[2].rgb, colours[3].rgb};
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                        Sprite::clear);
  const auto at = [width](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  };
  for (int y = 0; y < sprite.height; ++y) {
    for (int x = 0; x < sprite.width; ++x) {
      const std::uint8_t shade =
          sprite.shades[static_cast<std::size_t>(y) * static_cast<std::size_t>(sprite.width) +
                        static_cast<std::size_t>(x)];
      if (shade == Sprite::clear) continue;
      picture.pixels[at(x, y)] = normal[shade];
      picture.pixels[at(x + offsetX, y + offsetY)] = shiny[shade];
    }
  }
  return picture;
}

// How a side of this length is cut into blocks of `shrink` pixels (SpriteLooks::Blocks).
struct BlockCut {
  int blocks = 0;
  int before = 0;  // the clear pixels added before the side's first pixel
};
BlockCut blockCut(int length, int shrink, SpriteLooks::Blocks way) {
  int spare = (shrink - length % shrink) % shrink;
  if (way == SpriteLooks::Blocks::Even && spare % 2 == 1 && shrink % 2 == 1) spare += shrink;
  return {(length + spare) / shrink, spare / 2};
}

// The size of the two looks of a sprite of this size, laid out one way.
platform::PictureRoom sizeOf(int width, int height, bool stacked) {
  if (stacked) return {width, 2 * height + gapAlong(height)};
  return {2 * width + gapAlong(width), height};
}

bool fitsIn(platform::PictureRoom size, platform::PictureRoom room) {
  return size.width <= room.width && size.height <= room.height;
}

struct Shrink {
  int by = 1;
  SpriteLooks::Blocks blocks = SpriteLooks::Blocks::Even;
};

// The least shrink at which the two looks, laid out one way, fit the room, its blocks even where
// they fit: the most there is (a pixel a look) where none does.
Shrink leastShrink(const Sprite& sprite, bool stacked, platform::PictureRoom room) {
  const int most = std::max(sprite.width, sprite.height);
  for (int by = 1; by < most; ++by) {
    for (const SpriteLooks::Blocks blocks :
         {SpriteLooks::Blocks::Even, SpriteLooks::Blocks::Fewest}) {
      const int width = blockCut(sprite.width, by, blocks).blocks;
      const int height = blockCut(sprite.height, by, blocks).blocks;
      if (fitsIn(sizeOf(width, height, stacked), room)) return {by, blocks};
    }
  }
  return {most, SpriteLooks::Blocks::Fewest};
}

}  // namespace

int SpriteLooks::gapOf(const Sprite& sprite) {
  return gapAlong(sprite.width);
}

platform::IndexedPicture SpriteLooks::sideBySide(const Sprite& sprite, const RecordBytes& record) {
  const int gap = gapOf(sprite);
  return bothLooks(sprite, record, 2 * sprite.width + gap, sprite.height, sprite.width + gap, 0);
}

platform::IndexedPicture SpriteLooks::stacked(const Sprite& sprite, const RecordBytes& record) {
  const int gap = gapAlong(sprite.height);
  return bothLooks(sprite, record, sprite.width, 2 * sprite.height + gap, 0, sprite.height + gap);
}

platform::IndexedPicture SpriteLooks::fitted(const Sprite& sprite, const RecordBytes& record,
                                             platform::PictureRoom room) {
  if (room.width <= 0 || room.height <= 0) return sideBySide(sprite, record);
  const Shrink side = leastShrink(sprite, false, room);
  const Shrink stack = leastShrink(sprite, true, room);
  // Side by side wherever stacking would not shrink less: drawn as pixels it is cut between the
  // looks, so that a change of one look's colours sends that look alone.
  const bool stacks = stack.by < side.by;
  const Shrink shrink = stacks ? stack : side;
  const Sprite shown = shrunk(sprite, shrink.by, shrink.blocks);
  return stacks ? stacked(shown, record) : sideBySide(shown, record);
}

Sprite SpriteLooks::shrunk(const Sprite& sprite, int shrink, Blocks blocks) {
  if (shrink <= 1) return sprite;
  const BlockCut across = blockCut(sprite.width, shrink, blocks);
  const BlockCut down = blockCut(sprite.height, shrink, blocks);
  // The shades as the picture's colours in order, light to dark, as the display's shrink takes
  // them, on a canvas of whole blocks.
  platform::IndexedPicture shades{
      across.blocks * shrink,
      down.blocks * shrink,
      {},
      std::vector<Rgb>(sprite.pictureColours.begin(), sprite.pictureColours.end())};
  shades.pixels.assign(
      static_cast<std::size_t>(shades.width) * static_cast<std::size_t>(shades.height),
      Sprite::clear);
  for (int y = 0; y < sprite.height; ++y)
    std::copy_n(sprite.shades.begin() + static_cast<std::ptrdiff_t>(y) * sprite.width, sprite.width,
                shades.pixels.begin() +
                    static_cast<std::ptrdiff_t>(y + down.before) * shades.width + across.before);
  platform::IndexedPicture kept = platform::vt::scaledPicture(shades, {1, shrink});
  return {kept.width, kept.height, std::move(kept.pixels), sprite.pictureColours};
}

platform::IndexedPicture SpriteLooks::colourStrip(const RecordBytes& record) {
  platform::IndexedPicture picture;
  for (const RecordColour& colour : ColourFormat::coloursOf(record)) picture.colours.push_back(colour.rgb);
  const int count = static_cast<int>(picture.colours.size());
  picture.width = count * stripSquare;
  picture.height = stripSquare;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
          static_cast<std::uint8_t>(x / stripSquare);
  return picture;
}

}  // namespace tindre::picture
