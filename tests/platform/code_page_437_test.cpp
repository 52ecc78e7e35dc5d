// The font's code page against the glyphs of code page 437 written out here by hand, so that a
// glyph moved or swapped in the table fails.
#include "platform/vt/code_page_437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tindre::platform::vt {
namespace {

// Sixteen glyphs a row, codes 0x00..0xFF; 0 shows blank, 255 is the no-break space.
constexpr std::u32string_view pinnedGlyphs[16] = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  U" !\"#$%&'()*+,-./", U"0123456789:;<=>?",
    U"@ABCDEFGHIJKLMNO", U"PQRSTUVWXYZ[\\]^_", U"`abcdefghijklmno",  U"pqrstuvwxyz{|}~⌂",
    U"ÇüéâäàåçêëèïîìÄÅ", U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  U"áíóúñÑªº¿⌐¬½¼¡«»",  U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧", U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  U"αßΓπΣσµτΦΘΩδ∞φε∩",  U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

char32_t pinned(int code) {
  return pinnedGlyphs[code / 16][code % 16];
}

TEST(CodePage437, EachCodeShowsItsGlyph) {
  for (const std::u32string_view row : pinnedGlyphs) ASSERT_EQ(row.size(), 16u);
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(static_cast<unsigned>(glyphOf(static_cast<std::uint8_t>(code))),
              static_cast<unsigned>(pinned(code)))
        << "code " << code;
}

TEST(CodePage437, EachGlyphLeadsBackToItsCode) {
  // Code 0 shows blank like the space, which is code 32.
  for (int code = 1; code < 256; ++code)
    EXPECT_EQ(codeOfGlyph(pinned(code)), static_cast<std::uint8_t>(code)) << "code " << code;
  EXPECT_EQ(codeOfGlyph(U' '), 32);
}

TEST(CodePage437, LooksAlikeFromOtherFontsAndWhatItLacks) {
  struct Case {
    char32_t character;
    std::optional<std::uint8_t> code;
  };
  const Case cases[] = {
      {U'\u03B2', 225},           // beta for the sharp s
      {U'\u03BC', 230},           // mu for the micro sign
      {U'\u2126', 234},           // the ohm sign for omega
      {U'\u2205', 237},           // the empty set for phi
      {U'\u0151', std::nullopt},  // o with double acute
      {U'\u20AC', std::nullopt},  // the euro sign
      {U'\u00E3', std::nullopt},  // a with tilde
      {U'\U0001F600', std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(codeOfGlyph(c.character), c.code) << "U+" << std::hex << unsigned{c.character};
}

TEST(CodePage437, AppendsUtf8OfEveryLength) {
  struct Case {
    char32_t character;
    std::string_view bytes;
  };
  const Case cases[] = {
      {U'A', "A"},
      {U'\u00C7', "\xC3\x87"},
      {U'\u2302', "\xE2\x8C\x82"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    appendUtf8(out, c.character);
    std::string expected = "x";
    expected += c.bytes;
    EXPECT_EQ(out, expected) << "U+" << std::hex << unsigned{c.character};
  }
}

}  // namespace
}  // namespace tindre::platform::vt
