// The number and text conversions against worked values and their refusals.
#include "runtime/value_conversions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/run_time_error.h"

namespace tindre {
namespace {

// The code a call raises, or 0 when it gives a result.
template <class Call>
std::uint16_t errorOf(Call call) {
  // Only a RunTimeError is turned into a code; another exception passes through and fails the
  // test.
  try {
    call();
  } catch (const RunTimeError& e) {
    return e.code();
  }
  return 0;
}

TEST(ValueConversionsRound, RoundsHalvesToTheEvenNeighbour) {
  struct Case {
    float x;
    std::int16_t rounded;
  };
  // A tie goes to the even side, so 2.5 gives 2 but 3.5 gives 4. The values next to 0.5 catch
  // rounding done by adding a half: in float arithmetic 0.49999997 + 0.5 already becomes 1.
  // -32768.5 is accepted because its even neighbour, -32768, still fits.
  const std::vector<Case> cases = {
      {0.5f, 0},           {1.5f, 2},   {2.5f, 2},        {3.5f, 4},        {-0.4f, 0},
      {-0.5f, 0},          {-1.5f, -2}, {-2.5f, -2},      {254.5f, 254},    {255.5f, 256},
      {3.6f, 4},           {-3.6f, -4}, {0.49999997f, 0}, {0.50000006f, 1}, {32767.4f, 32767},
      {-32768.5f, -32768}, {1e-40f, 0}, {-0.0f, 0},       {12.0f, 12},      {-32768.0f, -32768},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValueConversions::roundToInteger(c.x), c.rounded) << c.x;
  }
}

TEST(ValueConversionsRound, RefusesOutsideTheRangeAfterRoundingAndWhatIsNotFinite) {
  // The range is judged on the rounded value: 32767.5 ties to 32768, one too many, and -32768.6
  // goes to -32769. Infinities and NaN are refused with the same overflow error.
  const std::vector<float> refused = {32767.5f,
                                      -32768.6f,
                                      40000.0f,
                                      -40000.0f,
                                      65536.0f,
                                      1e30f,
                                      FLT_MAX,
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN()};
  for (const float x : refused) {
    EXPECT_EQ(errorOf([&] { ValueConversions::roundToInteger(x); }), error::Overflow) << x;
  }
}

TEST(ValueConversionsRound, DoubleValuesRoundWithoutNarrowingFirst) {
  // As a float 2.50000001 is 2.5 and would go to 2.
  EXPECT_EQ(ValueConversions::roundDoubleToInteger(2.50000001), 3);
  // The two ends of the range differ at a half: this tie goes to -32768, which fits, while 32767.5
  // goes to 32768 and is refused.
  EXPECT_EQ(ValueConversions::roundDoubleToInteger(-32768.5), -32768);
  EXPECT_EQ(errorOf([] { ValueConversions::roundDoubleToInteger(32767.5); }), error::Overflow);
  EXPECT_EQ(errorOf([] { ValueConversions::roundDoubleToInteger(1e300); }), error::Overflow);
}

TEST(ValueConversionsChar, MakesOneByteForCodes0To255AndRefusesTheRest) {
  // Built with an explicit length, since a plain literal would end at the zero byte and compare as
  // empty.
  EXPECT_EQ(ValueConversions::charFromCode(0), std::string(1, '\0'));
  EXPECT_EQ(ValueConversions::charFromCode(65), "A");
  EXPECT_EQ(ValueConversions::charFromCode(255), "\xff");
  // 256 and -256 both have a low byte of zero, so they would pass for code 0 if the value were cut
  // to a byte before the check.
  for (const std::int16_t code : {256, -1, -256, 32767, -32768}) {
    EXPECT_EQ(errorOf([&] { ValueConversions::charFromCode(code); }), error::IllegalFunctionCall)
        << code;
  }
}

TEST(ValueConversionsChar, CodeOfTheFirstCharacterIsUnsigned) {
  EXPECT_EQ(ValueConversions::codeOfFirstChar(std::string(1, '\0')), 0);
  // Where plain char is signed this byte holds -1, so it has to be read as unsigned to give 255.
  EXPECT_EQ(ValueConversions::codeOfFirstChar("\xff"), 255);
  EXPECT_EQ(ValueConversions::codeOfFirstChar("\x80z"), 128);
  EXPECT_EQ(ValueConversions::codeOfFirstChar("AB"), 65);
  // An empty text has no first character and raises an error rather than giving 0, which is the
  // code of a real zero byte.
  EXPECT_EQ(errorOf([] { ValueConversions::codeOfFirstChar(""); }), error::IllegalFunctionCall);
}

TEST(ValueConversionsHex, UpperCaseDigitsWithoutLeadingZeros) {
  struct Case {
    std::uint32_t value;
    const char* text;
  };
  // Zero still gives one digit. Only zeros in front are dropped: 0x0ABCDEF0 loses its first and
  // keeps its last.
  const std::vector<Case> cases = {
      {0, "0"},
      {10, "A"},
      {15, "F"},
      {16, "10"},
      {32, "20"},
      {255, "FF"},
      {256, "100"},
      {65535, "FFFF"},
      {0x0ABCDEF0, "ABCDEF0"},
      {0x80000000u, "80000000"},
      {4294967295u, "FFFFFFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueConversions::hexText(c.value), c.text) << c.value;
}

// The editor turns a typed number into a byte with the two conversions in a row.
TEST(ValueConversionsChain, TypedNumberToByte) {
  auto byteOf = [](float typed) {
    return ValueConversions::charFromCode(ValueConversions::roundToInteger(typed));
  };
  EXPECT_EQ(byteOf(-0.5f), std::string(1, '\0'));
  EXPECT_EQ(byteOf(254.5f), "\xfe");
  // 255.5 first rounds to 256, which fits an integer but not a byte, so the second conversion
  // refuses it. 32768 already fails in the first, hence the different error.
  EXPECT_EQ(errorOf([&] { byteOf(255.5f); }), error::IllegalFunctionCall);
  EXPECT_EQ(errorOf([&] { byteOf(32768.0f); }), error::Overflow);
}

}  // namespace
}  // namespace tindre
