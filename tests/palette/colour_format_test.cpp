// The 15-bit colour format against a table of byte pairs worked out by hand.
#include "palette/colour_format.h"

#include <gtest/gtest.h>

#include <string>

namespace tindre {
namespace {

struct Pair {
  std::uint8_t part1;
  std::uint8_t part2;
  std::uint16_t value;
  const char* hex;
};

TEST(ColourFormatTest, BytePairsDecode) {
  const Pair pairs[] = {
      // The sample image's creature 1: BB 10 31 2A D3 7C 31 38.
      {0xBB, 0x10, 0x10BB, "#DE2921"},
      {0x31, 0x2A, 0x2A31, "#8C8C52"},
      {0xD3, 0x7C, 0x7CD3, "#9C31FF"},
      {0x31, 0x38, 0x3831, "#8C0873"},
      // The extremes.
      {0x00, 0x00, 0x0000, "#000000"},
      {0xFF, 0x7F, 0x7FFF, "#FFFFFF"},
      {0xFF, 0xFF, 0xFFFF, "#FFFFFF"},
      // Bit 15 is unused: set alone it is black, and it never changes a colour.
      {0x00, 0x80, 0x8000, "#000000"},
      {0xBB, 0x90, 0x90BB, "#DE2921"},
      // Each channel alone at full strength: red is the low bits, blue the high ones.
      {0x1F, 0x00, 0x001F, "#FF0000"},
      {0xE0, 0x03, 0x03E0, "#00FF00"},
      {0x00, 0x7C, 0x7C00, "#0000FF"},
      // The widening repeats the top bits below: 1 -> 08, 16 -> 84, 15 -> 7B.
      {0x01, 0x00, 0x0001, "#080000"},
      {0x00, 0x02, 0x0200, "#008400"},
      {0x00, 0x3C, 0x3C00, "#00007B"},
  };
  for (const Pair& pair : pairs) {
    const std::uint16_t value = ColourFormat::valueOf(pair.part1, pair.part2);
    EXPECT_EQ(value, pair.value) << pair.hex;
    EXPECT_EQ(ColourFormat::hexText(ColourFormat::rgbOf(value)), pair.hex) << std::hex << value;
  }
}

TEST(ColourFormatTest, FourNamedColoursInRecordOrder) {
  PaletteRecord record;
  const std::string bytes = "\xBB\x10\x31\x2A\xD3\x7C\x31\x38";
  for (std::size_t k = 0; k < 8; ++k) record.bytes[k] = std::string(1, bytes[k]);

  const auto colours = ColourFormat::coloursOf(ColourFormat::bytesOf(record));
  const struct {
    const char* name;
    std::uint16_t value;
    Rgb rgb;
  } expected[] = {
      {"normal 1", 0x10BB, {0xDE, 0x29, 0x21}},
      {"normal 2", 0x2A31, {0x8C, 0x8C, 0x52}},
      {"shiny 1", 0x7CD3, {0x9C, 0x31, 0xFF}},
      {"shiny 2", 0x3831, {0x8C, 0x08, 0x73}},
  };
  for (int c = 0; c < ColourFormat::colourCount; ++c) {
    EXPECT_EQ(colours[c].name, expected[c].name);
    EXPECT_EQ(colours[c].value, expected[c].value) << expected[c].name;
    EXPECT_EQ(colours[c].rgb, expected[c].rgb) << expected[c].name;
  }
}

TEST(ColourFormatTest, BytesOfARecordKeepCodesAbove127AndZero) {
  PaletteRecord record;
  const std::string bytes("\x00\xFF\x80\x7F\x01\xFE\x00\x10", 8);
  for (std::size_t k = 0; k < 8; ++k) record.bytes[k] = std::string(1, bytes[k]);
  const std::array<std::uint8_t, 8> expected{0x00, 0xFF, 0x80, 0x7F, 0x01, 0xFE, 0x00, 0x10};
  EXPECT_EQ(ColourFormat::bytesOf(record), expected);
}

}  // namespace
}  // namespace tindre
