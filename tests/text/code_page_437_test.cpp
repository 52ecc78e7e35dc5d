// The font's code page against the glyphs of code page 437 written out here by hand, so that a
// glyph moved or swapped in the table fails.
#include "text/code_page_437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tindre::text {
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

TEST(CodePage437, HostTextAsCodesAndBack) {
  struct Case {
    std::string_view host;   // UTF-8
    std::string_view codes;  // as shown, '?' for what cannot show
  };
  const Case cases[] = {
      {"plain.rom", "plain.rom"},
      {"a\xC3\x87", "a\x80"},    // a letter of the font
      {"\xE2\x82\xAC", "?"},     // one it lacks
      {"a\x1B\x7F", "a??"},      // control characters would act
      {"\xE2\x98\xBA", "\x01"},  // a control code's graphic glyph shows as that glyph
      {"\xC3(", "?("},           // a lead byte without its continuation
  };
  for (const Case& c : cases) EXPECT_EQ(codesOfUtf8(c.host, '?'), c.codes) << c.host;
  // Back to host text: ASCII, control codes included, as itself, the rest as its glyph.
  EXPECT_EQ(utf8OfCodes("a\x01\x80\xE1"), "a\x01\xC3\x87\xC3\x9F");
}

}  // namespace
}  // namespace tindre::text
