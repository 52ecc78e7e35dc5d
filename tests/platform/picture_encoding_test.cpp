// A picture in each form a terminal takes, read back: the PNG by the program's own reader, the
// sixel image by a small reader of its own, the kitty chunks joined and decoded.
#include "platform/vt/picture_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "picture/png_codec.h"
#include "support/kitty_pixels.h"

namespace tindre::platform::vt {
namespace {

constexpr std::uint8_t clear = IndexedPicture::clearPixel;

// 3x3, four colours and a clear corner: each colour once, one twice.
IndexedPicture sample() {
  IndexedPicture picture;
  picture.width = 3;
  picture.height = 3;
  picture.pixels = {0, 1, 2, 3, clear, 1, 2, 2, 0};
  picture.colours = {{255, 255, 255}, {200, 40, 10}, {10, 120, 250}, {0, 0, 0}};
  return picture;
}

// Each pixel's colour as the program's own PNG reader gives it, and nothing where it is clear.
std::vector<std::optional<Rgb>> pngPixels(const std::string& png, int& width, int& height) {
  const auto decoded = picture::PngCodec::decode(
      std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  const auto* read = std::get_if<picture::DecodedPng>(&decoded);
  if (!read) {
    ADD_FAILURE() << std::get<std::string>(decoded);
    return {};
  }
  EXPECT_TRUE(read->indexed);
  width = read->width;
  height = read->height;
  std::vector<std::optional<Rgb>> pixels;
  for (const picture::Rgba& pixel : read->pixels)
    pixels.push_back(pixel.alpha == 0 ? std::nullopt
                                      : std::optional<Rgb>(Rgb{pixel.red, pixel.green, pixel.blue}));
  return pixels;
}

std::vector<std::optional<Rgb>> expectedPixels(const IndexedPicture& picture) {
  std::vector<std::optional<Rgb>> pixels;
  for (const std::uint8_t pixel : picture.pixels)
    pixels.push_back(pixel == clear ? std::nullopt : std::optional<Rgb>(picture.colours[pixel]));
  return pixels;
}

// A sixel image's pixels (each as its register's colour in percent) on a canvas of the raster
// size; nothing where no pixel was drawn.
struct SixelCanvas {
  int width = 0;
  int height = 0;
  std::vector<std::optional<std::array<int, 3>>> pixels;
};
SixelCanvas readSixel(std::string_view image) {
  SixelCanvas canvas;
  EXPECT_TRUE(image.starts_with("\x1bP0;1;0q\"1;1;")) << "transparent, 1:1 pixels";
  EXPECT_TRUE(image.ends_with("\x1b\\"));
  std::size_t at = image.find('"') + 5;
  const auto number = [&] {
    int value = 0;
    while (at < image.size() && image[at] >= '0' && image[at] <= '9') value = value * 10 + (image[at++] - '0');
    return value;
  };
  canvas.width = number();
  ++at;
  canvas.height = number();
  canvas.pixels.resize(static_cast<std::size_t>(canvas.width * canvas.height));
  std::map<int, std::array<int, 3>> registers;
  int colour = 0, x = 0, band = 0;
  while (at < image.size() - 2) {
    const char c = image[at];
    if (c == '#') {
      ++at;
      colour = number();
      if (image[at] == ';') {
        ++at;
        EXPECT_EQ(number(), 2) << "RGB";
        std::array<int, 3> rgb{};
        for (int& channel : rgb) {
          ++at;
          channel = number();
        }
        registers[colour] = rgb;
      }
      continue;
    }
    int repeat = 1;
    if (c == '!') {
      ++at;
      repeat = number();
    }
    const char sixel = image[at++];
    if (sixel == '$') {
      x = 0;
    } else if (sixel == '-') {
      x = 0;
      ++band;
    } else {
      const int bits = sixel - '?';
      for (int n = 0; n < repeat; ++n, ++x)
        for (int dy = 0; dy < 6; ++dy)
          if (bits & (1 << dy)) {
            const int y = band * 6 + dy;
            EXPECT_TRUE(x < canvas.width && y < canvas.height) << x << "," << y;
            if (x < canvas.width && y < canvas.height)
              canvas.pixels[static_cast<std::size_t>(y * canvas.width + x)] = registers.at(colour);
          }
    }
  }
  return canvas;
}

std::array<int, 3> percent(Rgb colour) {
  return {(colour.red * 100 + 127) / 255, (colour.green * 100 + 127) / 255,
          (colour.blue * 100 + 127) / 255};
}

TEST(PictureScale, WholeNumbersUpOrDownToFitTheRoom) {
  struct Case {
    int width, height, roomWidth, roomHeight;
    PictureScale scale;
  };
  const Case cases[] = {
      {56, 56, 56, 56, {1, 1}},    {56, 56, 200, 120, {2, 1}}, {10, 4, 35, 100, {3, 1}},
      {56, 56, 55, 400, {1, 2}},   {56, 56, 18, 18, {1, 4}},   {119, 56, 17, 32, {1, 7}},
      {0, 0, 10, 10, {1, 1}},
  };
  for (const Case& c : cases) {
    const PictureScale scale = fitPicture(c.width, c.height, c.roomWidth, c.roomHeight);
    EXPECT_EQ(scale, c.scale) << c.width << "x" << c.height << " in " << c.roomWidth << "x"
                              << c.roomHeight;
    const IndexedPicture picture{c.width, c.height,
                                 std::vector<std::uint8_t>(
                                     static_cast<std::size_t>(c.width * c.height), 0),
                                 {{1, 2, 3}}};
    const IndexedPicture scaled = scaledPicture(picture, scale);
    EXPECT_LE(scaled.width, std::max(c.roomWidth, c.width));
    EXPECT_LE(scaled.height, std::max(c.roomHeight, c.height));
  }
}

TEST(PictureScale, EachPixelRepeatedOrTakenNeverMixed) {
  const IndexedPicture twice = scaledPicture(sample(), {2, 1});
  ASSERT_EQ(twice.width, 6);
  ASSERT_EQ(twice.height, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(twice.pixels[static_cast<std::size_t>(y * 6 + x)],
                sample().pixels[static_cast<std::size_t>(y / 2 * 3 + x / 2)]);
  const IndexedPicture half = scaledPicture(sample(), {1, 2});
  EXPECT_EQ(half.width, 2);
  EXPECT_EQ(half.height, 2);
  EXPECT_EQ(half.colours, sample().colours);
  EXPECT_EQ(half.pixels, (std::vector<std::uint8_t>{3, 2, 2, 0}));
}

// Shrunk, each block keeps one pixel of its own: clear only where most of it is clear, a line
// through it (an outline) before the most frequent colour, the later of equal counts.
TEST(PictureScale, EachShrunkBlockKeepsItsOutlineAndMostFrequentShade) {
  const struct {
    const char* what;
    int width, height, shrink;
    std::vector<std::uint8_t> pixels, kept;
  } cases[] = {
      {"half clear is not mostly clear", 2, 2, 2, {clear, clear, 2, 3}, {3}},
      {"three of four clear", 2, 2, 2, {clear, clear, clear, 3}, {clear}},
      {"the most frequent", 2, 2, 2, {0, 0, 3, clear}, {0}},
      {"a line through the block before the fill", 3, 3, 3, {3, 1, 1, 3, 1, 1, 3, 1, 1}, {3}},
      {"a line of the fill before scattered dark", 3, 3, 3, {1, 1, 3, 1, 0, 1, 3, 0, 1}, {1}},
      {"no line: the most frequent", 3, 3, 3, {0, 0, 1, 1, 2, 2, 3, clear, clear}, {2}},
      {"five of nine clear", 3, 3, 3, {clear, clear, 3, clear, 3, 3, clear, clear, 3}, {clear}},
      {"the blocks at the edge are cut short", 3, 1, 2, {1, 0, 2}, {1, 2}},
      // An outlined square: every third pixel would keep the fill at the bottom right.
      {"an outline kept whole",
       6,
       6,
       3,
       {3, 3, 3, 3, 3, 3,  //
        3, 1, 1, 1, 1, 3,  //
        3, 1, 0, 0, 1, 3,  //
        3, 1, 0, 0, 1, 3,  //
        3, 1, 1, 1, 1, 3,  //
        3, 3, 3, 3, 3, 3},
       {3, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    const IndexedPicture picture{c.width, c.height, c.pixels, sample().colours};
    const IndexedPicture shrunk = scaledPicture(picture, {1, c.shrink});
    EXPECT_EQ(shrunk.pixels, c.kept) << c.what;
    EXPECT_EQ(shrunk.colours, picture.colours) << c.what;
  }
}

TEST(PictureForms, PngHoldsThePixelsAndTheClearOnes) {
  // At its own size the rows go unfiltered; scaled up, repeated rows go as the Up filter's zeros.
  for (const PictureScale scale : {PictureScale{1, 1}, PictureScale{5, 1}, PictureScale{40, 1}}) {
    const IndexedPicture picture = scaledPicture(sample(), scale);
    int width = 0, height = 0;
    EXPECT_EQ(pngPixels(pngOf(picture), width, height), expectedPixels(picture));
    EXPECT_EQ(width, picture.width);
    EXPECT_EQ(height, picture.height);
  }
}

TEST(PictureForms, KittyTakesTheShorterFormInChunksUnderOneId) {
  // Noise that does not compress, large enough for several chunks: a PNG of 4 bits a pixel is
  // shorter than RGBA. One colour in long runs: RGBA deflated, without the PNG's chunks, is
  // shorter, and one chunk needs no m key.
  IndexedPicture noise;
  noise.width = noise.height = 120;
  noise.colours = sample().colours;
  std::uint32_t seed = 7;
  for (int i = 0; i < 120 * 120; ++i) {
    seed = seed * 1103515245 + 12345;
    noise.pixels.push_back(static_cast<std::uint8_t>((seed >> 16) % 5 == 4 ? clear : (seed >> 16) % 4));
  }
  IndexedPicture ring;
  ring.width = ring.height = 40;
  ring.colours = {{231, 41, 33}};
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const int distance = (x - 20) * (x - 20) + (y - 20) * (y - 20);
      ring.pixels.push_back(distance < 400 && distance > 100 ? 0 : clear);
    }
  struct Case {
    const char* name;
    IndexedPicture picture;
    std::string firstKeys;
    bool chunked;
  };
  for (const Case& c : {Case{"noise", noise, "a=T,f=100,i=42,q=2,C=1,m=1", true},
                        Case{"ring", ring, "a=T,f=32,s=40,v=40,o=z,i=42,q=2,C=1", false}}) {
    const std::string image = kittyImage(c.picture, 42);
    std::string keys, data;
    int chunks = 0;
    for (std::size_t at = 0; at < image.size(); ++chunks) {
      ASSERT_EQ(image.substr(at, 3), "\x1b_G") << c.name;
      const std::size_t semicolon = image.find(';', at);
      const std::size_t end = image.find("\x1b\\", at);
      const std::string chunkKeys = image.substr(at + 3, semicolon - at - 3);
      const std::string payload = image.substr(semicolon + 1, end - semicolon - 1);
      EXPECT_LE(payload.size(), 4096u);
      if (chunks == 0) keys = chunkKeys;
      at = end + 2;
      if (c.chunked) {
        EXPECT_EQ(chunkKeys.ends_with("m=1"), at < image.size()) << chunkKeys;
      }
      data += payload;
    }
    EXPECT_EQ(keys, c.firstKeys) << c.name;
    EXPECT_EQ(chunks > 1, c.chunked) << c.name;
    const testing::KittyPixels read = testing::kittyPixels(testing::kittyKeys(keys), data);
    EXPECT_EQ(read.error, "") << c.name;
    EXPECT_EQ(read.width, c.picture.width) << c.name;
    EXPECT_EQ(read.pixels, expectedPixels(c.picture)) << c.name;
  }
  EXPECT_EQ(kittyRemoval(42), "\x1b_Ga=d,d=I,i=42,q=2\x1b\\");
}

TEST(PictureForms, SixelDrawsEachPixelInItsColourAndLeavesTheClearOnes) {
  // Taller than one band of six, with runs long enough to be counted.
  IndexedPicture picture = scaledPicture(sample(), {3, 1});
  const SixelCanvas canvas = readSixel(sixelImage(picture));
  ASSERT_EQ(canvas.width, 9);
  ASSERT_EQ(canvas.height, 9);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint8_t pixel = picture.pixels[i];
    if (pixel == clear) {
      EXPECT_FALSE(canvas.pixels[i]) << i;
    } else {
      EXPECT_EQ(canvas.pixels[i], percent(picture.colours[pixel])) << i;
    }
  }
}

// Each colour may paint over the pixels of the colours after it: whatever the shapes and the
// bands' alignment, the last colour on every pixel must be its own, and no clear pixel painted.
TEST(PictureForms, SixelOverpaintingEndsOnEachPixelsOwnColour) {
  // Nested rings of four shades (the widest drawn first), and noise with clear pixels.
  IndexedPicture rings;
  rings.width = 23;
  rings.height = 17;
  rings.colours = sample().colours;
  for (int y = 0; y < rings.height; ++y)
    for (int x = 0; x < rings.width; ++x) {
      const int d = std::max(std::abs(x - 11), std::abs(y - 8));
      rings.pixels.push_back(d > 8 ? clear : static_cast<std::uint8_t>((d + y % 2) % 4));
    }
  IndexedPicture noise = rings;
  std::uint32_t seed = 11;
  for (std::uint8_t& pixel : noise.pixels) {
    seed = seed * 1103515245 + 12345;
    pixel = static_cast<std::uint8_t>((seed >> 16) % 5 == 4 ? clear : (seed >> 16) % 4);
  }
  for (const IndexedPicture& base : {rings, noise})
    for (const PictureScale scale : {PictureScale{1, 1}, PictureScale{2, 1}, PictureScale{6, 1}}) {
      const IndexedPicture picture = scaledPicture(base, scale);
      const SixelCanvas canvas = readSixel(sixelImage(picture));
      ASSERT_EQ(canvas.width, picture.width);
      ASSERT_EQ(canvas.height, picture.height);
      for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint8_t pixel = picture.pixels[i];
        if (pixel == clear)
          EXPECT_FALSE(canvas.pixels[i]) << i << " at scale " << scale.times;
        else
          EXPECT_EQ(canvas.pixels[i], percent(picture.colours[pixel])) << i << " at " << scale.times;
      }
    }
}

TEST(PictureForms, InlineImageNamesItsSizeInPixels) {
  const IndexedPicture picture = scaledPicture(sample(), {4, 1});
  const std::string image = inlineImage(picture);
  const std::string png = pngOf(picture);
  const std::string head = "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) +
                           ";width=12px;height=12px;preserveAspectRatio=0;doNotMoveCursor=1:";
  ASSERT_TRUE(image.starts_with(head));
  ASSERT_TRUE(image.ends_with("\a"));
  EXPECT_EQ(tindre::testing::fromBase64(image.substr(head.size(), image.size() - head.size() - 1)), png);
}

TEST(PictureForms, HalfBlocksTakeTwoPixelsACellOverTheBackground) {
  const Rgb background{9, 9, 9};
  const HalfBlocks blocks = halfBlocksOf(sample(), background);
  ASSERT_EQ(blocks.rows, 2);
  ASSERT_EQ(blocks.columns, 3);
  const auto& c = sample().colours;
  const std::vector<HalfBlockCell> expected{
      {0xDF, c[0], c[3]},        {0xDF, c[1], background}, {0xDF, c[2], c[1]},
      {0xDF, c[2], background},  {0xDF, c[2], background}, {0xDF, c[0], background},
  };
  EXPECT_EQ(blocks.cells, expected);
  // Only the lower pixel: the lower half block; both clear: a blank in the background.
  const IndexedPicture lower{2, 2, {clear, clear, 0, clear}, {c[1]}};
  EXPECT_EQ(halfBlocksOf(lower, background).cells,
            (std::vector<HalfBlockCell>{{0xDC, c[1], background}, {' ', background, background}}));
  // Two pixels of one colour: a blank in it, or a half block where lines of text ask for one;
  // without a background the clear pixels leave the terminal's own.
  const IndexedPicture same{3, 2, {0, clear, clear, 0, 0, clear}, {c[1]}};
  EXPECT_EQ(halfBlocksOf(same, background).cells,
            (std::vector<HalfBlockCell>{
                {' ', c[1], c[1]}, {0xDC, c[1], background}, {' ', background, background}}));
  EXPECT_EQ(
      halfBlocksOf(same, std::nullopt, OneColourCell::HalfBlock).cells,
      (std::vector<HalfBlockCell>{
          {0xDF, c[1], c[1]}, {0xDC, c[1], std::nullopt}, {' ', std::nullopt, std::nullopt}}));
}

}  // namespace
}  // namespace tindre::platform::vt
