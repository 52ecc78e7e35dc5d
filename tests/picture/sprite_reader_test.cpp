// The shade mapping by table: which shade each pixel of a picture becomes, for each kind of PNG,
// and what is refused and how it is named.
#include "picture/sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/png_builder.h"

namespace tindre::picture {
namespace {

using testing::bytesOf;
using testing::PngParts;
using testing::pngOf;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

// One row of pixels of the given type.
PngParts row(int colourType, std::uint32_t width, std::string samples) {
  PngParts parts;
  parts.width = width;
  parts.colourType = colourType;
  parts.rows = {std::move(samples)};
  return parts;
}

PngParts indexed(std::string palette, std::string entries, std::string transparency = {}) {
  PngParts parts = row(3, static_cast<std::uint32_t>(entries.size()), entries);
  parts.palette = std::move(palette);
  parts.transparency = std::move(transparency);
  return parts;
}

// Each shade as a digit, '.' for clear.
std::string shadesOf(const Sprite& sprite) {
  std::string text;
  for (const std::uint8_t shade : sprite.shades)
    text += shade == Sprite::clear ? '.' : static_cast<char>('0' + shade);
  return text;
}

struct MappingCase {
  const char* name;
  PngParts png;
  const char* shades;
  Rgb lightest;  // the picture's colour of shade 0
  Rgb darkest;   // and of shade 3
};

const Rgb black{0, 0, 0};
const Rgb white{255, 255, 255};
const Rgb grey{128, 128, 128};

TEST(SpriteReaderTest, EachKindOfPictureMapsOntoTheFourShades) {
  const std::string fourEntries = bytes({0, 0, 0, 255, 255, 255, 255, 0, 0, 128, 128, 128});
  std::string sixteenEntries;
  for (int k = 0; k < 16; ++k) sixteenEntries += bytes({k * 16, k * 16, k * 16});
  PngParts twoBit = indexed(fourEntries, bytes({0b00011011}));
  twoBit.width = 4;
  twoBit.depth = 2;
  PngParts sixteenBits = row(0, 2, bytes({0, 0, 255, 255}));
  sixteenBits.depth = 16;
  // One pixel interlaced: only the first pass holds it.
  PngParts interlaced = row(0, 1, bytes({255}));
  interlaced.interlace = 1;
  PngParts colourKey = row(2, 2, bytes({0, 0, 0, 255, 255, 255}));
  colourKey.transparency = bytes({0, 0, 0, 0, 0, 0});
  const MappingCase cases[] = {
      // An indexed picture of up to four entries: entry order, whatever the colours' lightness.
      {"indexed, entry order", indexed(fourEntries, bytes({3, 2, 1, 0})), "3210", black, grey},
      {"indexed, entry 0 transparent", indexed(fourEntries, bytes({0, 1, 2, 3}), bytes({0})),
       ".123", black, grey},
      {"indexed at 2 bits a pixel", twoBit, "0123", black, grey},
      {"indexed of two entries", indexed(fourEntries.substr(0, 6), bytes({1, 0, 1})), "101", black,
       black},
      // More entries than four: the colours used, lightest first.
      {"indexed of 16 entries, 3 used", indexed(sixteenEntries, bytes({5, 15, 0, 15})), "1030",
       {240, 240, 240}, black},
      // Greyscale of 1 to 4 shades: the lightest and the darkest keep their places.
      {"grey, 1 shade", row(0, 2, bytes({128, 128})), "00", grey, black},
      {"grey, 2 shades", row(0, 2, bytes({0, 255})), "30", white, black},
      {"grey, 3 shades", row(0, 3, bytes({0, 128, 255})), "310", white, black},
      {"grey, 4 shades", row(0, 4, bytes({64, 255, 0, 160})), "2031", white, black},
      {"grey at 16 bits", sixteenBits, "30", white, black},
      {"grey, interlaced", interlaced, "0", white, black},
      // RGB: lightness as the eye weighs it, so green is lighter than red, red than blue.
      {"RGB, 4 colours", row(2, 4, bytes({0, 0, 255, 255, 0, 0, 0, 255, 0, 255, 255, 255})), "3210",
       white, {0, 0, 255}},
      // Transparent pixels are clear and their colours count for nothing.
      {"RGBA with transparency",
       row(6, 4, bytes({255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 0, 255, 0, 0})), ".30.",
       white, black},
      {"grey and alpha", row(4, 2, bytes({0, 255, 255, 0})), "0.", black, black},
      {"RGB with a transparent colour", colourKey, ".0", white, black},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = SpriteReader::read(bytesOf(pngOf(c.png)));
    ASSERT_TRUE(std::holds_alternative<Sprite>(read)) << std::get<std::string>(read);
    const Sprite& sprite = std::get<Sprite>(read);
    EXPECT_EQ(static_cast<int>(c.png.width), sprite.width);
    EXPECT_EQ(1, sprite.height);
    EXPECT_EQ(c.shades, shadesOf(sprite));
    EXPECT_EQ(c.lightest, sprite.pictureColours[0]);
    EXPECT_EQ(c.darkest, sprite.pictureColours[3]);
  }
}

struct RefusalCase {
  const char* name;
  std::string file;
  const char* refusal;
};

TEST(SpriteReaderTest, RefusalsNameWhatWasFound) {
  std::string twelve;
  for (int k = 0; k < 12; ++k) twelve += bytes({k * 20, 0, 0});
  std::string eightEntries;
  for (int k = 0; k < 8; ++k) eightEntries += bytes({k * 30, k, 0});
  PngParts tooWide = row(0, 300, std::string(300, '\0'));
  tooWide.height = 20;
  tooWide.rows.assign(20, std::string(300, '\0'));
  // A small picture whose image data unpacks to far more than its size needs.
  PngParts bomb = row(0, 1, std::string(2 << 20, '\0'));
  const std::string whole = pngOf(row(0, 2, bytes({0, 255})));
  const RefusalCase cases[] = {
      {"grey, 5 shades", pngOf(row(0, 5, bytes({0, 64, 128, 192, 255}))),
       "5 colours; a sprite has at most 4"},
      {"RGB, 12 colours", pngOf(row(2, 12, twelve)), "12 colours; a sprite has at most 4"},
      {"indexed of 8 entries, 5 used", pngOf(indexed(eightEntries, bytes({0, 1, 2, 3, 4, 4}))),
       "5 colours; a sprite has at most 4"},
      {"not a PNG", "GIF89a\x01\x00\x01\x00", "not a PNG"},
      {"empty", "", "not a PNG"},
      {"too large", pngOf(tooWide), "too large: 300x20 pixels; a sprite is at most 256x256"},
      {"cut short", whole.substr(0, whole.size() - 20), "damaged PNG: a chunk runs past its end"},
      {"no end", whole.substr(0, whole.size() - 12), "damaged PNG: it ends before its last chunk"},
      {"unpacks too far", pngOf(bomb),
       "damaged PNG: its image data does not unpack to a sprite's size"},
      {"entry past the palette", pngOf(indexed(bytes({0, 0, 0, 9, 9, 9}), bytes({0, 3}))),
       "damaged PNG: a pixel names entry 3 of a palette of 2"},
      {"every pixel transparent", pngOf(row(4, 2, bytes({0, 0, 255, 0}))),
       "every pixel is transparent"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = SpriteReader::read(bytesOf(c.file));
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(c.refusal, std::get<std::string>(read));
  }
}

}  // namespace
}  // namespace tindre::picture
