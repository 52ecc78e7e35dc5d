// UTF-8 of host names and arguments: each well-formed character whole, each malformed byte alone.
#include "text/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tindre::text {
namespace {

// Each result of taking characters until the text is used up; 0 stands for "nothing".
std::vector<char32_t> taken(std::string_view text) {
  std::vector<char32_t> characters;
  while (!text.empty()) characters.push_back(takeUtf8Character(text).value_or(0));
  return characters;
}

TEST(Utf8TextTest, CharactersWholeAndMalformedBytesAlone) {
  const struct {
    std::string text;
    std::vector<char32_t> characters;
  } cases[] = {
      {"Ab", {'A', 'b'}},
      {"caf\xC3\xA9", {'c', 'a', 'f', 0xE9}},
      {"\xE2\x96\x91", {0x2591}},       // a shade block of code page 437
      {"\xF0\x9F\x98\x80", {0x1F600}},  // four bytes
      {"\xC0\xAF", {0, 0}},             // an overlong slash is no slash
      {"\xC1\xBF", {0, 0}},
      {"\x80x", {0, 'x'}},                 // a stray continuation
      {"\xC3", {0}},                       // cut short at the end
      {"\xC3x", {0, 'x'}},                 // cut short by the next character
      {"\xC3\xC3\xA9", {0, 0xE9}},         // cut short by the lead of the next
      {"\xF5\x80\x80\x80", {0, 0, 0, 0}},  // past the last code point
  };
  for (const auto& c : cases) EXPECT_EQ(taken(c.text), c.characters) << c.text;
  std::string_view empty;
  EXPECT_EQ(takeUtf8Character(empty), std::nullopt);
}

TEST(Utf8Text, AppendsUtf8OfEveryLength) {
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
}  // namespace tindre::text
