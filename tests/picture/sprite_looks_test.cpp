// The two looks built from a sprite and a record, the strip without one, and the PNG written of
// either read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>

#include "palette/colour_format.h"
#include "picture/picture_export.h"
#include "picture/png_codec.h"
#include "picture/sprite.h"

namespace tindre::picture {
namespace {

// The sample image's creature 1: normal #DE2921 #8C8C52, shiny #9C31FF #8C0873.
constexpr RecordBytes record{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};
constexpr std::uint8_t o = Sprite::clear;

// A 2x2 sprite: shades 0 and 1 above, 2 and 3 below, with the top left clear in one test.
Sprite smallSprite() {
  return {2, 2, {0, 1, 2, 3}, {Rgb{250, 250, 250}, Rgb{1, 1, 1}, Rgb{2, 2, 2}, Rgb{9, 9, 9}}};
}

TEST(SpriteLooksTest, NormalLeftShinyRightTheOuterShadesAsDrawn) {
  Sprite sprite = smallSprite();
  sprite.shades[0] = Sprite::clear;
  const platform::IndexedPicture picture = SpriteLooks::sideBySide(sprite, record);
  ASSERT_EQ(1, SpriteLooks::gapOf(sprite));
  EXPECT_EQ(5, picture.width);
  EXPECT_EQ(2, picture.height);
  const std::vector<std::uint8_t> expected{o, 1, o, o, 4,  //
                                           2, 3, o, 5, 3};
  EXPECT_EQ(expected, picture.pixels);
  const auto colours = ColourFormat::coloursOf(record);
  const std::vector<Rgb> palette{{250, 250, 250}, colours[0].rgb, colours[1].rgb,
                                 {9, 9, 9},       colours[2].rgb, colours[3].rgb};
  EXPECT_EQ(palette, picture.colours);
}

TEST(SpriteLooksTest, TheGapIsAnEighthOfTheWidth) {
  Sprite sprite{32, 1, std::vector<std::uint8_t>(32, 0), {}};
  EXPECT_EQ(4, SpriteLooks::gapOf(sprite));
  EXPECT_EQ(68, SpriteLooks::sideBySide(sprite, record).width);
}

TEST(SpriteLooksTest, StackedTheNormalLookAboveTheShinyAGapBetween) {
  Sprite sprite = smallSprite();
  sprite.shades[0] = Sprite::clear;
  const platform::IndexedPicture picture = SpriteLooks::stacked(sprite, record);
  EXPECT_EQ(2, picture.width);
  EXPECT_EQ(5, picture.height);
  const std::vector<std::uint8_t> expected{o, 1,  //
                                           2, 3,  //
                                           o, o,  //
                                           o, 4,  //
                                           5, 3};
  EXPECT_EQ(expected, picture.pixels);
  EXPECT_EQ(SpriteLooks::sideBySide(sprite, record).colours, picture.colours);
}

// A 32x32 sprite as the sample's: how the two looks are laid out for each room, in the pixels
// that the room holds (a cell two of them drawn as cells). Side by side wherever stacking would
// not shrink them less; shrunk no further than the room needs.
TEST(SpriteLooksTest, LaidOutToShrinkLeastInTheRoom) {
  const Sprite sprite{32, 32, std::vector<std::uint8_t>(32 * 32, 1), {}};
  const struct {
    platform::PictureRoom room;
    bool stacked;
    int width, height;
  } cases[] = {
      {{0, 0}, false, 68, 32},  // not known: as they are
      {{1000, 1000}, false, 68, 32},
      {{68, 32}, false, 68, 32},  // just room
      {{22, 32}, true, 12, 25},   // the picker at 80x24: a third, the blocks even
      {{23, 30}, false, 23, 11},  // the editor's panel: a third either way, side by side kept
      {{40, 60}, false, 34, 16},
      {{33, 50}, true, 16, 34},   // side by side would need a third, stacked a half
      {{67, 200}, true, 32, 68},  // stacked needs no shrink at all
      {{2, 2}, false, 3, 1},      // no room for any: a pixel a look, cut at the box
  };
  for (const auto& c : cases) {
    const platform::IndexedPicture picture = SpriteLooks::fitted(sprite, record, c.room);
    SCOPED_TRACE(std::to_string(c.room.width) + "x" + std::to_string(c.room.height));
    EXPECT_EQ(c.width, picture.width);
    EXPECT_EQ(c.height, picture.height);
    // The normal look's colour 1 ends before the shiny look's begins: below it when stacked,
    // right of it side by side.
    int normalEnd = 0, shinyStart = 1 << 20;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const std::uint8_t pixel = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
        const int along = c.stacked ? y : x;
        if (pixel == 1) normalEnd = std::max(normalEnd, along + 1);
        if (pixel == 4) shinyStart = std::min(shinyStart, along);
      }
    }
    EXPECT_GT(normalEnd, 0);
    EXPECT_LT(normalEnd, shinyStart);
  }
  EXPECT_EQ(SpriteLooks::sideBySide(sprite, record), SpriteLooks::fitted(sprite, record, {68, 32}));
}

// Shrunk, a symmetric shape stays symmetric (the blocks centred, a block more where only that
// splits the spare pixels evenly), its outline stays whole, and both looks keep one shape.
TEST(SpriteLooksTest, ShrunkTheOutlineAndTheSymmetryKept) {
  // A 8x8 ring of shade 3 around shade 1, an eye of shade 3 in each half, clear outside.
  const std::vector<std::string> rows{
      "........",  //
      ".333333.",  //
      ".311113.",  //
      ".331133.",  //
      ".311113.",  //
      ".311113.",  //
      ".333333.",  //
      "........",
  };
  Sprite sprite{8, 8, {}, {}};
  for (const std::string& row : rows)
    for (const char c : row)
      sprite.shades.push_back(c == '.' ? Sprite::clear : static_cast<std::uint8_t>(c - '0'));
  const struct {
    int shrink;
    SpriteLooks::Blocks blocks;
    std::vector<std::string> kept;
  } cases[] = {
      {2, SpriteLooks::Blocks::Even, {".33.", "3113", "3113", ".33."}},
      // 8 is no multiple of 3: a block more, the spare four pixels two before and two after.
      {3, SpriteLooks::Blocks::Even, {"....", ".33.", ".33.", "...."}},
      {3, SpriteLooks::Blocks::Fewest, {".3.", "31.", "..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shrink);
    const Sprite shrunk = SpriteLooks::shrunk(sprite, c.shrink, c.blocks);
    std::vector<std::string> kept;
    for (int y = 0; y < shrunk.height; ++y) {
      std::string row;
      for (int x = 0; x < shrunk.width; ++x) {
        const std::uint8_t shade = shrunk.shades[static_cast<std::size_t>(y * shrunk.width + x)];
        row += shade == Sprite::clear ? '.' : static_cast<char>('0' + shade);
      }
      kept.push_back(row);
    }
    EXPECT_EQ(c.kept, kept);
  }
  // Both looks of the picture the room gets hold one shape: stacked, halved.
  const platform::IndexedPicture picture = SpriteLooks::fitted(sprite, record, {7, 20});
  ASSERT_EQ(4, picture.width);
  ASSERT_EQ(9, picture.height);
  const auto clearAt = [&picture](int x, int y) {
    return picture.pixels[static_cast<std::size_t>(y * picture.width + x)] == o;
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < picture.width; ++x)
      EXPECT_EQ(clearAt(x, y), clearAt(x, y + 5)) << x << "," << y;
}

TEST(SpriteLooksTest, WrittenScaledAndReadBackPixelByPixel) {
  const platform::IndexedPicture picture = SpriteLooks::sideBySide(smallSprite(), record);
  for (const int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    const std::string file = PictureExport::png(picture, scale);
    const auto decoded = PngCodec::decode({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
    ASSERT_TRUE(std::holds_alternative<DecodedPng>(decoded)) << std::get<std::string>(decoded);
    const DecodedPng& png = std::get<DecodedPng>(decoded);
    ASSERT_EQ(picture.width * scale, png.width);
    ASSERT_EQ(picture.height * scale, png.height);
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        const std::uint8_t index = picture.pixels[static_cast<std::size_t>(y / scale) * picture.width + x / scale];
        const Rgba got = png.pixels[static_cast<std::size_t>(y) * png.width + x];
        if (index == o) {
          EXPECT_EQ(0, got.alpha) << x << "," << y;
          continue;
        }
        const Rgb want = picture.colours[index];
        EXPECT_EQ((Rgba{want.red, want.green, want.blue, 255}), got) << x << "," << y;
      }
    }
  }
}

TEST(SpriteLooksTest, StripOfTheFourColours) {
  const platform::IndexedPicture strip = SpriteLooks::colourStrip(record);
  ASSERT_EQ(4 * SpriteLooks::stripSquare, strip.width);
  ASSERT_EQ(SpriteLooks::stripSquare, strip.height);
  const auto colours = ColourFormat::coloursOf(record);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(colours[c].rgb, strip.colours[c]);
    EXPECT_EQ(c, strip.pixels[static_cast<std::size_t>(strip.width) * 5 + c * SpriteLooks::stripSquare + 7]);
  }
}

TEST(SpriteLooksTest, ScaleRefusedPastTheLargestSide) {
  Sprite wide{256, 256, std::vector<std::uint8_t>(256 * 256, 0), {}};
  const platform::IndexedPicture picture = SpriteLooks::sideBySide(wide, record);
  EXPECT_FALSE(PictureExport::problemWith(picture, 7));
  EXPECT_EQ("at --scale=8 the picture is 4352x2048 pixels; at most 4096 a side: take a smaller scale",
            PictureExport::problemWith(picture, 8).value_or(""));
}

}  // namespace
}  // namespace tindre::picture
