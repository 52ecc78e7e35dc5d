// The two looks built from a sprite and a record, the strip without one, and the PNG written of
// either read back pixel by pixel.
#include <gtest/gtest.h>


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
