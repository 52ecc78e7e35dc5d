// The command line's answers as the prompts show them, and the key queue they stand in front of.
#include "editor/typed_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/line_entry.h"
#include "support/fake_key_source.h"

namespace {

using tindre::TypedAhead;

TEST(TypedAheadTest, HostNamesShowInTheFontOrAsQuestionMarks) {
  struct Case {
    std::string host;
    std::string shown;
  };
  const std::vector<Case> cases{
      {"my_hack_v2.rom", "my_hack_v2.rom"},
      {"caf\xC3\xA9.rom", "caf\x82.rom"},          // é is in the font
      {"\xE6\x97\xA5\xE6\x9C\xAC.rom", "??.rom"},  // CJK is not
      {"a\xFF"
       "b",
       "a?b"},                        // a stray byte
      {"\xE2\x99\xA5.rom", "?.rom"},  // the glyph of code 3 would break the line
      {"tab\there", "tab?here"},      // a control code would edit the line
      {"\xC3", "?"},                  // a sequence cut short
  };
  for (const Case& c : cases) EXPECT_EQ(TypedAhead::shownText(c.host), c.shown) << c.host;
}

// The entry would cut a name at a comma or drop its outer blanks: such a name goes in quotes.
TEST(TypedAheadTest, ANameTheEntryWouldCutIsQuoted) {
  EXPECT_EQ(TypedAhead::nameLine("plain name.rom"), "plain name.rom");
  EXPECT_EQ(TypedAhead::nameLine("a, b.rom"), "\"a, b.rom\"");
  EXPECT_EQ(TypedAhead::nameLine(" lead.rom"), "\" lead.rom\"");
  EXPECT_EQ(TypedAhead::nameLine("trail.rom "), "\"trail.rom \"");
  EXPECT_EQ(TypedAhead::nameLine(std::string(300, ',')).size(), 255u);
  EXPECT_EQ(TypedAhead::lines("a,b", "1"), "\"a,b\"\r1\r");
}

// What the name prompt gives back for each typed-ahead line: the shown name, whole.
TEST(TypedAheadTest, TheNamePromptGivesBackTheShownName) {
  struct Case {
    std::string host;
    std::string line;
    std::string name;  // as the entry reads the line
  };
  const std::vector<Case> cases{
      // A quote first would open quotes and be lost with its partner.
      {"\"a,b\"", "\"?a,b?\"", "?a,b?"},
      {"\"q\".rom", "\"?q?.rom\"", "?q?.rom"},
      {"in\"side.rom", "in\"side.rom", "in\"side.rom"},
      // The keyboard drops code 253 before the line sees it.
      {"x\xC2\xB2.rom", "x?.rom", "x?.rom"},
      // An empty FILE is an empty line, not a read before the name's start.
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const std::string line = TypedAhead::nameLine(c.host);
    EXPECT_EQ(line, c.line) << c.host;
    const auto values = tindre::LineEntry::valuesOf(line, {tindre::ItemKind::Text});
    ASSERT_TRUE(values.has_value()) << c.host;
    EXPECT_EQ(std::get<std::string>(values->front()), c.name) << c.host;
  }
}

TEST(TypedAheadTest, ALongNameIsCutToOneLine) {
  EXPECT_EQ(TypedAhead::shownText(std::string(300, 'x')), std::string(255, 'x'));
  EXPECT_EQ(TypedAhead::lines("a.rom", "25"), "a.rom\r25\r");
  EXPECT_EQ(TypedAhead::lines("a.rom", std::nullopt), "a.rom\r");
}

TEST(TypedAheadTest, TheAnswersComeBeforeTheKeysAndSurviveADiscard) {
  tindre::testing::FakeKeySource real;
  real.type('z', 44);
  tindre::TypedAheadKeys keys(real, "ab\r");
  keys.discardTypedAhead();
  EXPECT_EQ(keys.takeKey(), (tindre::platform::Key{'a', 0}));
  EXPECT_EQ(keys.takeKey(), (tindre::platform::Key{'b', 0}));
  EXPECT_EQ(keys.takeKey(), (tindre::platform::Key{13, 28})) << "Enter, as the keyboard gives it";
  EXPECT_EQ(keys.takeKey(), std::nullopt) << "the key pressed early was dropped";
}

}  // namespace
