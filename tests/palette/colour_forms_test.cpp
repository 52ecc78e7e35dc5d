// The colour forms of the command line against the 16-bit values they store, worked out by hand.
#include "palette/colour_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/hex_forms.h"

namespace tindre {
namespace {

using Reading = std::variant<TypedColour, std::string>;

// Makes the accepted side of the variant that ColourForms::read returns. With the note left out, a
// row also checks that no rounding was reported.
Reading stored(std::uint16_t value, std::optional<std::string> note = std::nullopt) {
  return TypedColour{value, std::move(note)};
}

// Whole variants are compared, so a row fixes whether the text is taken, the 16-bit value, and the
// exact words of the note or refusal.
TEST(ColourFormsTest, EachFormStoresItsValue) {
  struct Case {
    std::string typed;
    Reading made;
  };
  // Red is bits 0 to 4, green 5 to 9, blue 10 to 14. #FF3920 has channels 255, 57 and 32; times
  // 31/255 and rounded they are 31, 7 and 4, stored as 31 + 7 * 32 + 4 * 1024 = 0x10FF. Widened
  // again, 4 becomes 0x21 and not 0x20, hence the note. #F80 stands for #FF8800, whose 0x88 rounds
  // to 17 and shows as 0x8C. A bare 4351 equals 0x10FF, yet without a prefix it is refused.
  const std::vector<Case> cases{
      {"=", TypedColour{}},
      {" = ", TypedColour{}},
      // Rounding edges of an 8-bit channel: 4 goes down to 0, 5 up to 1, 250 to 30, 251 to 31.
      {"#000000", stored(0x0000)},
      {"#040404", stored(0x0000, "#040404 -> #000000")},
      {"#050505", stored(0x0421, "#050505 -> #080808")},
      {"#FAFAFA", stored(0x7BDE, "#FAFAFA -> #F7F7F7")},
      {"#FBFBFB", stored(0x7FFF, "#FBFBFB -> #FFFFFF")},
      {"#FFFFFF", stored(0x7FFF)},
      {"#FF3920", stored(0x10FF, "#FF3920 -> #FF3921")},
      {"#ff3921", stored(0x10FF)},
      {"#DE2921", stored(0x10BB)},  // the sample image's creature 1, normal 1
      {"#F00", stored(0x001F)},
      {"#F80", stored(0x023F, "#F80 -> #FF8C00")},
      {"31,0,0", stored(0x001F)},
      {"0,31,0", stored(0x03E0)},
      {"0,0,31", stored(0x7C00)},
      {" 1 , 2 , 3 ", stored(0x0C41)},
      {"0x7FFF", stored(0x7FFF)},
      {"$10bb", stored(0x10BB)},
      {"0X1F", stored(0x001F)},
      {"0x8000", stored(0x8000)},  // bit 15 as stored, though no colour shows it
      {"0xFFFF", stored(0xFFFF)},
      {"32,0,0", std::string("channel 32 is above 31 (R,G,B takes the stored 5 bits)")},
      {"0,0,99999999999",
       std::string("channel 99999999999 is above 31 (R,G,B takes the stored 5 bits)")},
      {"1,2", std::string("R,G,B needs three channels")},
      {"1,2,3,4", std::string("R,G,B needs three channels")},
      {"1,,3", std::string("channel '' is not a number from 0 to 31")},
      {"-1,0,0", std::string("channel '-1' is not a number from 0 to 31")},
      {"#12345", std::string("5 hex digits after #, 6 or 3 needed")},
      {"#1234567", std::string("7 hex digits after #, 6 or 3 needed")},
      {"#GGG", std::string("not a hex digit after #")},
      {"#", std::string("0 hex digits after #, 6 or 3 needed")},
      {"0x10000", std::string("the stored value is 1 to 4 hex digits after 0x or $")},
      {"0x", std::string("the stored value is 1 to 4 hex digits after 0x or $")},
      {"$12G", std::string("the stored value is 1 to 4 hex digits after 0x or $")},
      {"red", std::string("a colour is #RRGGBB, #RGB, R,G,B (0 to 31 each), 0xNNNN, $NNNN or =")},
      {"", std::string("a colour is #RRGGBB, #RGB, R,G,B (0 to 31 each), 0xNNNN, $NNNN or =")},
      {"4351", std::string("a colour is #RRGGBB, #RGB, R,G,B (0 to 31 each), 0xNNNN, $NNNN or =")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColourForms::read(c.typed), c.made) << "'" << c.typed << "'";
}

// What the record shows is what a palette file holds, so narrowing must undo the widening.
TEST(ColourFormsTest, EveryStoredChannelSurvivesEightBitsAndBack) {
  // 16 widens to 0x84, which is 132, and 132 * 31 / 255 = 16.05 rounds back to 16. If a value came
  // back changed, writing a palette and reading it would alter colours nobody edited.
  for (unsigned v = 0; v < 32; ++v) {
    EXPECT_EQ(ColourForms::narrowed(ColourFormat::widened(v)), v) << v;
  }
}

TEST(HexFormsTest, PrefixesDigitsAndLimits) {
  struct Case {
    std::string text;
    std::size_t maxDigits;
    std::optional<std::uint32_t> value;
  };
  // The limit counts digits: $100 has three and fails a limit of 2, while $0100 fits a limit of 4.
  // An empty {} means no value, distinct from the 0 that 0x0 gives.
  const std::vector<Case> cases{
      {"0x1F", 2, 0x1F},   {"0X1f", 2, 0x1F}, {"$ff", 2, 0xFF},
      {"$FF", 2, 0xFF},    {"0x0", 2, 0},     {"$100", 2, {}},
      {"$0100", 4, 0x100}, {"0x", 2, {}},     {"$", 2, {}},
      {"0xG1", 2, {}},     {"x12", 2, {}},    {"12", 2, {}},
      {"0x 1", 2, {}},     {"-0x1", 2, {}},   {"0xFFFFFFFF", 8, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::HexForms::valueOf(c.text, c.maxDigits), c.value) << "'" << c.text << "'";
  }
  // Only the prefix is judged: $zz passes although z is no hex digit, so a true here does not
  // promise that valueOf finds a number.
  EXPECT_TRUE(text::HexForms::looksLikeHex("$zz"));
  EXPECT_TRUE(text::HexForms::looksLikeHex("0Xq"));
  EXPECT_FALSE(text::HexForms::looksLikeHex("&HFF"));
}

}  // namespace
}  // namespace tindre
