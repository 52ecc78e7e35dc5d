// The typed-line syntax: texts, every number form and suffix, and the value each gives.
#include "console/entry_scanner.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "runtime/run_time_error.h"

namespace tindre {
namespace {

constexpr std::uint16_t noError = 0;

struct NumberOutcome {
  std::uint16_t error = noError;
  std::variant<std::int16_t, float> value;
  std::size_t next = 0;
};

NumberOutcome scan(std::string_view line, ItemKind kind, std::size_t position = 0) {
  try {
    const ScannedNumber scanned = EntryScanner::scanNumber(line, position, kind);
    return {noError, scanned.value, scanned.next};
  } catch (const RunTimeError& e) {
    return {e.code(), {}, 0};
  }
}

std::string describe(std::string_view line) {
  return "line \"" + std::string(line) + "\"";
}

// --- Texts -------------------------------------------------------------------------------------

struct TextCase {
  std::string line;
  std::size_t position;
  std::string text;
  std::size_t next;
};

TEST(EntryScannerText, ReadsQuotedAndUnquotedTexts) {
  using namespace std::string_literals;
  const std::vector<TextCase> cases = {
      // An empty or blank line gives the empty text.
      {"", 0, "", 0},
      {"   ", 0, "", 3},
      // Unquoted: blanks around are dropped, the text stops at a comma, which is left.
      {"  hello world  ", 0, "hello world", 15},
      {"  hello  , x", 0, "hello", 9},
      {",x", 0, "", 0},
      {"ab\"c", 0, "ab\"c", 4},
      // Quoted: blanks and commas inside are kept, blanks after the closing quote are skipped.
      {"\"  a, b  \"", 0, "  a, b  ", 10},
      {"  \"abc\"   ,x", 0, "abc", 10},
      {"\"abc\"def", 0, "abc", 5},
      {"\"\"", 0, "", 2},
      {"\"open to the end ", 0, "open to the end ", 17},
      // From a position inside the line, and past its end.
      {"x,  y ", 2, "y", 6},
      {"abc", 7, "", 3},
      // Any byte is taken unchanged, NUL and 255 included.
      {"\0\xff\t,"s, 0, "\0\xff\t"s, 3},
      {"\"\0,\xff\""s, 0, "\0,\xff"s, 5},
  };
  for (const TextCase& c : cases) {
    const ScannedText scanned = EntryScanner::scanText(c.line, c.position);
    EXPECT_EQ(scanned.value, c.text) << describe(c.line);
    EXPECT_EQ(scanned.next, c.next) << describe(c.line);
  }
}

// --- Numbers as Integer16 ----------------------------------------------------------------------

struct IntegerCase {
  std::string line;
  std::uint16_t error;
  std::int16_t value;
  std::size_t next;
};

void expectIntegers(const std::vector<IntegerCase>& cases) {
  for (const IntegerCase& c : cases) {
    const NumberOutcome got = scan(c.line, ItemKind::Integer16);
    ASSERT_EQ(got.error, c.error) << describe(c.line);
    if (c.error != noError) continue;
    ASSERT_TRUE(std::holds_alternative<std::int16_t>(got.value)) << describe(c.line);
    EXPECT_EQ(std::get<std::int16_t>(got.value), c.value) << describe(c.line);
    EXPECT_EQ(got.next, c.next) << describe(c.line);
  }
}

TEST(EntryScannerInteger, RoundsHalvesToEvenAndRefusesOutsideRange) {
  expectIntegers({
      {"3.6", noError, 4, 3},
      {"2.5", noError, 2, 3},
      {"3.5", noError, 4, 3},
      {"-2.5", noError, -2, 4},
      {"-0.5", noError, 0, 4},
      {"0.5", noError, 0, 3},
      {"1.5", noError, 2, 3},
      {"2.5000001", noError, 3, 9},
      {"32767.4", noError, 32767, 7},
      {"-32768.5", noError, -32768, 8},
      {"32767.5", error::Overflow, 0, 0},
      {"-32768.6", error::Overflow, 0, 0},
      {"40000", error::Overflow, 0, 0},
      {"1E5", error::Overflow, 0, 0},
      {"1E300", error::Overflow, 0, 0},
  });
}

TEST(EntryScannerInteger, ReadsTheDecimalFormWithBlanksBetweenItsCharacters) {
  expectIntegers({
      {"1E2", noError, 100, 3},
      {"+7", noError, 7, 2},
      {"1 2", noError, 12, 3},
      {"- 5", noError, -5, 3},
      {"  1 . 5 e + 1  ", noError, 15, 15},
      {"1d2", noError, 100, 3},
      {"1e", noError, 1, 2},
      {"1E-", noError, 1, 3},
      {"250E-1", noError, 25, 6},
      {".5E1", noError, 5, 4},
      // Without a digit the value is 0, whatever the sign or the exponent.
      {"", noError, 0, 0},
      {"    ", noError, 0, 4},
      {"-", noError, 0, 1},
      {".", noError, 0, 1},
      {"E5", noError, 0, 2},
      {"-.E-5", noError, 0, 5},
  });
}

TEST(EntryScannerInteger, StopsAtTheFirstCharacterThatDoesNotFit) {
  expectIntegers({
      {"12abc", noError, 12, 2},
      {"12 abc", noError, 12, 3},
      {"1,5", noError, 1, 1},
      {"5 $", noError, 5, 2},
      {"0x1F", noError, 0, 1},
      {"1 -2", noError, 1, 2},
      {"+-5", noError, 0, 1},
      {"1E5.5", error::Overflow, 0, 0},
      {"1E2.5", noError, 100, 3},
      {"1E2E2", noError, 100, 3},
  });
}

TEST(EntryScannerInteger, ReadsFromTheGivenPosition) {
  const NumberOutcome second = scan("1, 2 ,3", ItemKind::Integer16, 2);
  ASSERT_EQ(second.error, noError);
  EXPECT_EQ(std::get<std::int16_t>(second.value), 2);
  EXPECT_EQ(second.next, 5u);
  const NumberOutcome past = scan("12", ItemKind::Integer16, 9);
  ASSERT_EQ(past.error, noError);
  EXPECT_EQ(std::get<std::int16_t>(past.value), 0);
  EXPECT_EQ(past.next, 2u);
}

// --- Radix forms -------------------------------------------------------------------------------

TEST(EntryScannerRadix, ReadsHexAndOctalWithThe16BitReading) {
  expectIntegers({
      {"&HFF", noError, 255, 4},
      {"&hff", noError, 255, 4},
      {"&HfF ", noError, 255, 5},
      {"&H7FFF", noError, 32767, 6},
      {"&H8000", noError, -32768, 6},
      {"&HFFFF", noError, -1, 6},
      {"&O17", noError, 15, 4},
      {"&o17", noError, 15, 4},
      {"&17", noError, 15, 3},
      {"&H000000000001", noError, 1, 14},
      {"&O177777", noError, -1, 8},
      {"&HFFFF&", error::Overflow, 0, 0},
      {"&H10000", error::Overflow, 0, 0},
      // A prefix without digits is 0; the form ends at the first non-digit of its radix.
      {"&H", noError, 0, 2},
      {"&O", noError, 0, 2},
      {"&", noError, 0, 1},
      {"&H1G", noError, 1, 3},
      {"&O18", noError, 1, 3},
      {"&8", noError, 0, 1},
      {"&H-1", noError, 0, 2},
      {"& H5", noError, 0, 2},
      {"&H 5", noError, 0, 3},
  });
}

struct SingleCase {
  std::string line;
  std::uint16_t error;
  float value;
  std::size_t next;
};

void expectSingles(const std::vector<SingleCase>& cases) {
  for (const SingleCase& c : cases) {
    const NumberOutcome got = scan(c.line, ItemKind::Single);
    ASSERT_EQ(got.error, c.error) << describe(c.line);
    if (c.error != noError) continue;
    ASSERT_TRUE(std::holds_alternative<float>(got.value)) << describe(c.line);
    const float value = std::get<float>(got.value);
    EXPECT_EQ(value, c.value) << describe(c.line);
    EXPECT_FALSE(std::signbit(value) && value == 0.0f) << describe(c.line) << " gave -0";
    EXPECT_EQ(got.next, c.next) << describe(c.line);
  }
}

TEST(EntryScannerRadix, TakesLargerValuesAs32BitsAndStopsAtTheDigitPastThem) {
  expectSingles({
      {"&HFFFF&", noError, 65535.0f, 7},
      {"&H10000", noError, 65536.0f, 7},
      {"&HFFFFFFFF", noError, -1.0f, 10},
      {"&H7FFFFFFF", noError, 2147483647.0f, 10},
      {"&H80000000", noError, -2147483648.0f, 10},
      {"&O37777777777", noError, -1.0f, 13},
      // The digit that would pass 32 bits is left unread.
      {"&H123456789", noError, 305419896.0f, 10},
      {"&HFFFFFFFFF", noError, -1.0f, 10},
      {"&O40000000000", noError, 536870912.0f, 12},
      {"&HFFFF", noError, -1.0f, 6},
  });
}

// --- Suffixes ----------------------------------------------------------------------------------

TEST(EntryScannerSuffix, ChecksItsConditionAndIsConsumed) {
  expectSingles({
      {"5%", noError, 5.0f, 2},
      {"5 % ", noError, 5.0f, 4},
      {"-32768%", noError, -32768.0f, 7},
      {"5!", noError, 5.0f, 2},
      {"5#", noError, 5.0f, 2},
      {"5.5!", noError, 5.5f, 4},
      {"1E2#", noError, 100.0f, 4},
      {"!", noError, 0.0f, 1},
      {"5%%", noError, 5.0f, 2},
      {"5!x", noError, 5.0f, 2},
      {"5&", noError, 5.0f, 2},
      {"2147483647&", noError, 2147483647.0f, 11},
      {"-2147483648&", noError, -2147483648.0f, 12},
      {"&H7FFFFFFF&", noError, 2147483647.0f, 11},
      {"&HFFFF%", noError, -1.0f, 7},
      {"&H8000%", noError, -32768.0f, 7},
      {"5.5%", error::TypeMismatch, 0, 0},
      {"5.%", error::TypeMismatch, 0, 0},
      {"40000%", error::TypeMismatch, 0, 0},
      {"32768%", error::TypeMismatch, 0, 0},
      {"1E2%", error::TypeMismatch, 0, 0},
      {"1E%", error::TypeMismatch, 0, 0},
      {"%", error::TypeMismatch, 0, 0},
      {"-%", error::TypeMismatch, 0, 0},
      {"&H%", error::TypeMismatch, 0, 0},
      {"&H10000%", error::TypeMismatch, 0, 0},
      {"2147483648&", error::TypeMismatch, 0, 0},
      {"-2147483649&", error::TypeMismatch, 0, 0},
      {"5.0&", error::TypeMismatch, 0, 0},
      {"&H80000000&", error::TypeMismatch, 0, 0},
      {"&HFFFFFFFF&", error::TypeMismatch, 0, 0},
      {"&&", error::TypeMismatch, 0, 0},
      // A sign before "&" ends the number there, and the "&" is its suffix.
      {"-&H5", error::TypeMismatch, 0, 0},
  });
}

// --- Numbers as Single -------------------------------------------------------------------------

TEST(EntryScannerSingle, RoundsTheDoubleToFloatAndRefusesAboveTheLargest) {
  expectSingles({
      {"1D2", noError, 100.0f, 3},
      {"3.4E38", noError, 3.4e38f, 6},
      {"-3.4E38", noError, -3.4e38f, 7},
      {"3.4028235E38", noError, FLT_MAX, 12},
      {"3.40282356E38", noError, FLT_MAX, 13},
      // Its double is the halfway point past the largest float, which rounds up to infinity.
      {"3.4028235677973366E38", error::Overflow, 0, 0},
      {"3.4028236E38", error::Overflow, 0, 0},
      {"1E39", error::Overflow, 0, 0},
      {"-1E39", error::Overflow, 0, 0},
      {"1E308", error::Overflow, 0, 0},
      {"16777217", noError, 16777216.0f, 8},
      {"16777219", noError, 16777220.0f, 8},
      {"0.1", noError, 0.1f, 3},
      {"1.2.3", noError, 1.2f, 3},
      {"1e5e5", noError, 1e5f, 3},
      // Too small for the format: the nearest value it holds, down to plain 0.
      {"1E-50", noError, 0.0f, 5},
      {"-1E-50", noError, 0.0f, 6},
      {"1E-45", noError, 0x1p-149f, 5},
      {"1.17549435E-38", noError, FLT_MIN, 14},
      {"-0", noError, 0.0f, 2},
  });
}

// --- The double value --------------------------------------------------------------------------

struct ValueCase {
  std::string line;
  std::uint16_t error;
  double value;
};

void expectValues(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    std::uint16_t error = noError;
    double value = 0.0;
    try {
      value = EntryScanner::scanValue(c.line, 0).value;
    } catch (const RunTimeError& e) {
      error = e.code();
    }
    ASSERT_EQ(error, c.error) << describe(c.line);
    if (c.error == noError) {
      EXPECT_EQ(value, c.value) << describe(c.line);
    }
  }
}

TEST(EntryScannerValue, CountsOnly18SignificantDigitsWithoutRounding) {
  expectValues({
      // 1 + 2^-53 is halfway between 1 and the next double; the digits past 18 would lift this
      // line above it, the truncated ones stay below.
      {"1.00000000000000011102230246", noError, 1.0},
      {"1.00000000000000011", noError, 1.0},
      {"1.00000000000000012", noError, 1.0000000000000002},
      // Dropped digits before the point still count for the magnitude.
      {"123456789012345678999", noError, 123456789012345678000.0},
      {"1000000000000000000000000000000", noError, 1e30},
      // Leading zeros are not significant, before the point or after it.
      {"000000000000000000000000001", noError, 1.0},
      {"0.000000000000000000000000000000123456789012345678999", noError, 1.23456789012345678e-31},
      {"1.2345678901234567891", noError, 1.23456789012345678},
      {"-00.00", noError, 0.0},
  });
}

TEST(EntryScannerValue, TakesExponentsOfAnySize) {
  const std::string nines(100, '9');
  const std::string zeros(100, '0');
  expectValues({
      {"1E" + nines, error::Overflow, 0},
      {"1E-" + nines, noError, 0.0},
      {"0E" + nines, noError, 0.0},
      {"E" + nines, noError, 0.0},
      {"1E" + zeros + "5", noError, 1e5},
      {"1E1 0", noError, 1e10},
      {"1" + std::string(200, '0') + "E-" + zeros + "190", noError, 1e10},
      {"0." + std::string(200, '0') + "1E" + zeros + "210", noError, 1e9},
  });
}

TEST(EntryScannerValue, RoundsCorrectlyAtTheEndsOfTheDoubleRange) {
  expectValues({
      {"1.7976931348623157E308", noError, DBL_MAX},
      {"179769313486231580E291", noError, DBL_MAX},
      {"1797693134862315809999E287", noError, DBL_MAX},
      {"179769313486231581E291", error::Overflow, 0},
      {"1E309", error::Overflow, 0},
      {"-1E309", error::Overflow, 0},
      {"2.2250738585072014E-308", noError, DBL_MIN},
      {"4.9E-324", noError, 0x1p-1074},
      {"2.4703282292062328E-324", noError, 0x1p-1074},
      {"2.4703282292062327E-324", noError, 0.0},
      {"-2.4703282292062327E-324", noError, 0.0},
      {"1E-400", noError, 0.0},
  });
}

// --- Against an exact oracle -------------------------------------------------------------------

// A decimal number as a generator builds it, before it is written as a typed line.
struct Decimal {
  bool negative = false;
  std::string digits;     // every mantissa digit, leading and trailing zeros included
  std::size_t point = 0;  // how many of the digits stand before the point
  long exponent = 0;
};

// The oracle: glibc's strtod, correctly rounded, on the digits that count, written out plainly.
double oracle(const Decimal& d) {
  const std::size_t first = d.digits.find_first_not_of('0');
  if (first == std::string::npos) return 0.0;
  const std::string kept = d.digits.substr(first, 18);
  const long power =
      static_cast<long>(d.point) - static_cast<long>(first + kept.size()) + d.exponent;
  const std::string canonical = (d.negative ? "-" : "") + kept + "e" + std::to_string(power);
  return std::strtod(canonical.c_str(), nullptr);
}

// Writes the number the way a user might type it: blanks here and there, any exponent letter.
std::string typed(const Decimal& d, std::mt19937_64& random) {
  std::string line;
  auto maybeBlank = [&] {
    if (random() % 8 == 0) line += ' ';
  };
  if (d.negative) {
    line += '-';
  } else if (random() % 4 == 0) {
    line += '+';
  }
  maybeBlank();
  for (std::size_t i = 0; i < d.digits.size(); ++i) {
    if (i == d.point) line += '.';
    line += d.digits[i];
    maybeBlank();
  }
  if (d.point == d.digits.size() && random() % 2 == 0) line += '.';
  if (d.exponent != 0 || random() % 4 == 0) {
    line += "EeDd"[random() % 4];
    maybeBlank();
    if (d.exponent < 0) {
      line += '-';
    } else if (random() % 2 == 0) {
      line += '+';
    }
    maybeBlank();
    for (const char digit :
         std::string(random() % 3, '0') + std::to_string(std::labs(d.exponent))) {
      line += digit;
      maybeBlank();
    }
  }
  return line;
}

// Digits of a value printed with glibc's exact printf, as mantissa digits with the point after
// the first and the exponent beside.
Decimal fromPrinted(const char* printed) {
  Decimal d;
  const char* at = printed;
  if (*at == '-') {
    d.negative = true;
    ++at;
  }
  for (; *at != 'e'; ++at) {
    if (*at != '.') d.digits += *at;
  }
  d.point = 1;
  d.exponent = std::strtol(at + 1, nullptr, 10);
  return d;
}

Decimal printed(long double value, int precision) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.*Le", precision, value);
  return fromPrinted(buffer);
}

// The line gives the oracle's double, or 6 exactly when the oracle overflows; as a Single, the
// double rounded to float, or 6 exactly when that rounding gives infinity.
void expectMatchesOracle(const Decimal& d, std::mt19937_64& random, int& failures) {
  const std::string line = typed(d, random);
  if (line.size() > 255) return;  // longer lines are not typed
  const double expected = oracle(d);
  const bool overflows = std::isinf(expected);
  std::optional<double> value;
  try {
    value = EntryScanner::scanValue(line, 0).value;
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code(), error::Overflow) << describe(line);
  }
  bool matched = overflows ? !value : value && *value == expected;
  if (matched && value) {
    const float single = static_cast<float>(expected);
    const NumberOutcome got = scan(line, ItemKind::Single);
    matched = std::isinf(single) ? got.error == error::Overflow
                                 : got.error == noError && std::get<float>(got.value) == single &&
                                       got.next == line.size();
    if (std::fabs(expected) < 40000.0) {
      const double rounded = std::nearbyint(expected);
      const NumberOutcome integer = scan(line, ItemKind::Integer16);
      matched = matched && (rounded < -32768 || rounded > 32767
                                ? integer.error == error::Overflow
                                : integer.error == noError &&
                                      std::get<std::int16_t>(integer.value) == rounded);
    }
  }
  if (!matched && ++failures <= 20) {
    ADD_FAILURE() << describe(line) << std::hexfloat << " oracle " << expected << " scanned "
                  << (value ? *value : -1.0);
  }
}

std::string randomDigits(std::mt19937_64& random, std::size_t count) {
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
  return digits;
}

TEST(EntryScannerOracle, RandomDigitStringsAndExponents) {
  std::mt19937_64 random(20240603);
  int failures = 0;
  for (int i = 0; i < 100'000; ++i) {
    Decimal d;
    d.negative = random() % 2 == 0;
    d.digits = std::string(random() % 4 == 0 ? random() % 30 : 0, '0') +
               randomDigits(random, 1 + random() % 40);
    d.point = random() % (d.digits.size() + 1);
    d.exponent = static_cast<long>(random() % 700) - 350;
    expectMatchesOracle(d, random, failures);
  }
}

TEST(EntryScannerOracle, NearHalfwayPointsOfDoublesAndFloats) {
  std::mt19937_64 random(7);
  int failures = 0;
  for (int i = 0; i < 30'000; ++i) {
    // A random finite double and the one above it; their midpoint is exact in long double.
    const std::uint64_t bits = random() % 0x7FF0'0000'0000'0000u;
    double low;
    std::memcpy(&low, &bits, sizeof low);
    const double high = std::nextafter(low, INFINITY);
    if (std::isinf(high)) continue;
    const long double middle = (static_cast<long double>(low) + high) / 2;
    expectMatchesOracle(printed(middle, 17 + static_cast<int>(random() % 25)), random, failures);
  }
  for (int i = 0; i < 30'000; ++i) {
    // The same between floats: the midpoint is exact in double.
    const auto bits = static_cast<std::uint32_t>(random() % 0x7F80'0000u);
    float low;
    std::memcpy(&low, &bits, sizeof low);
    const float high = std::nextafter(low, INFINITY);
    if (std::isinf(high)) continue;
    const double middle = (static_cast<double>(low) + high) / 2;
    expectMatchesOracle(printed(middle, 8 + static_cast<int>(random() % 30)), random, failures);
  }
  // Exact halfway points short enough to be counted whole: odd multiples of half an ulp.
  for (int i = 0; i < 10'000; ++i) {
    const int shift = static_cast<int>(random() % 6);
    const std::uint64_t odd = (std::uint64_t{1} << 53) + 2 * (random() % 1'000'000) + 1;
    Decimal d;
    d.digits = std::to_string(odd << shift);
    d.point = d.digits.size();
    expectMatchesOracle(d, random, failures);
    const std::uint64_t oddSingle = (std::uint64_t{1} << 24) + 2 * (random() % 100'000) + 1;
    d.digits = std::to_string(oddSingle << (shift * 5));
    d.point = d.digits.size();
    expectMatchesOracle(d, random, failures);
  }
}

TEST(EntryScannerOracle, NearTheFloatAndDoubleLimits) {
  std::mt19937_64 random(99);
  int failures = 0;
  const std::vector<long double> limits = {
      DBL_MAX, DBL_MIN,  0x1p-1074, 0x1p-1075L, 0x1.8p-1075L, FLT_MAX,  0x1.ffffffp127,
      FLT_MIN, 0x1p-149, 0x1p-150,  0x1.8p-150, 32767.5,      -32768.5, 0.5,
  };
  for (const long double limit : limits) {
    for (int i = 0; i < 5'000; ++i) {
      Decimal d = printed(limit, static_cast<int>(random() % 30));
      // Nudge the last digit up or down a little, carrying as needed.
      const int nudge = static_cast<int>(random() % 7) - 3;
      for (int step = 0; step < std::abs(nudge); ++step) {
        for (std::size_t k = d.digits.size(); k-- > 0;) {
          char& digit = d.digits[k];
          if (nudge > 0) {
            digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
            if (digit != '0') break;
          } else {
            digit = digit == '0' ? '9' : static_cast<char>(digit - 1);
            if (digit != '9') break;
          }
        }
      }
      d.negative = random() % 2 == 0;
      expectMatchesOracle(d, random, failures);
    }
  }
}

}  // namespace
}  // namespace tindre
