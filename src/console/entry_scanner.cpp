// Reads the items of a typed line: texts, and numbers in every form the syntax allows.
#include "console/entry_scanner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "runtime/run_time_error.h"
#include "runtime/value_conversions.h"

namespace tindre {
namespace {

constexpr char blank = ' ';
constexpr char quote = '"';
constexpr char comma = ',';

// Digits past these are dropped without rounding.
constexpr int countedDigits = 18;
// Far beyond any power of ten that still gives a finite, non-zero double from 18 digits, and small
// enough that adding a line's worth of digit positions to it never overflows.
constexpr std::int64_t exponentCeiling = 100'000;
// What the canonical buffer is given; past it the outcome is overflow or zero all the same.
constexpr std::int64_t bufferExponentLimit = 1'000;

// Halfway between the largest finite float and 2^128: a double from here on rounds to infinity.
constexpr double singleOverflowEdge = 0x1.ffffffp127;

// Every integer up to here is a double as it stands.
constexpr std::uint64_t exactIntegerLimit = std::uint64_t{1} << 53;

constexpr std::uint64_t radixLimit = 0xFFFF'FFFFu;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isSign(char c) {
  return c == '+' || c == '-';
}
bool isExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The digit's value in the radix, or -1 when it is none of its digits.
int radixDigit(char c, unsigned radix) {
  if (c >= '0' && c <= '7') return c - '0';
  if (radix == 8) return -1;
  if (c == '8' || c == '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// What a number's syntax gave: enough to check a suffix and to form the value.
struct NumberForm {
  bool radix = false;
  bool hasDigit = false;
  bool hasPointOrExponent = false;
  std::uint32_t radixDigits = 0;  // the radix digits' unsigned value
  bool negative = false;
  std::uint64_t significand = 0;  // the counted decimal digits, leading zeros left out
  int significandDigits = 0;
  std::int64_t power = 0;  // the power of ten that scales the significand
  std::size_t end = 0;     // the first character that does not fit the form
};

NumberForm readDecimal(std::string_view line, std::size_t at);
NumberForm readRadix(std::string_view line, std::size_t at);
// The double nearest to the counted digits scaled by their power of ten.
double decimalValue(const NumberForm& form);
// The radix digits as a two's-complement number: 16 bits up to 65535 unless the "&" suffix
// asks for the long reading, 32 bits beyond.
double radixValue(const NumberForm& form, bool longSuffix);
bool fitsInteger(const NumberForm& form, double value, double low, double high);
float toSingle(double value);

}  // namespace

ScannedText EntryScanner::scanText(std::string_view line, std::size_t position) {
  const std::size_t size = line.size();
  const std::size_t start = EntryScanner::skipBlanks(line, std::min(position, size));
  if (start < size && line[start] == quote) {
    const std::size_t close = line.find(quote, start + 1);
    if (close == std::string_view::npos) return {std::string(line.substr(start + 1)), size};
    return {std::string(line.substr(start + 1, close - start - 1)),
            EntryScanner::skipBlanks(line, close + 1)};
  }
  const std::size_t stop = std::min(line.find(comma, start), size);
  std::size_t last = stop;
  while (last > start && line[last - 1] == blank) --last;
  return {std::string(line.substr(start, last - start)), stop};
}

ScannedValue EntryScanner::scanValue(std::string_view line, std::size_t position) {
  const std::size_t start = EntryScanner::skipBlanks(line, std::min(position, line.size()));
  const bool radix = start < line.size() && line[start] == '&';
  const NumberForm form = radix ? readRadix(line, start) : readDecimal(line, start);

  std::size_t at = EntryScanner::skipBlanks(line, form.end);
  const char suffix = at < line.size() ? line[at] : '\0';
  const bool isSuffix = suffix == '%' || suffix == '&' || suffix == '!' || suffix == '#';
  if (isSuffix) ++at;

  const double value = radix ? radixValue(form, suffix == '&') : decimalValue(form);
  if (suffix == '%' && !fitsInteger(form, value, -32768.0, 32767.0)) {
    RunTimeError::raise(error::TypeMismatch);
  }
  if (suffix == '&') {
    const bool fits = radix ? form.hasDigit && form.radixDigits < 0x8000'0000u
                            : fitsInteger(form, value, -2147483648.0, 2147483647.0);
    if (!fits) RunTimeError::raise(error::TypeMismatch);
  }
  return {value, EntryScanner::skipBlanks(line, at)};
}

std::size_t EntryScanner::skipBlanks(std::string_view line, std::size_t position) {
  while (position < line.size() && line[position] == blank) ++position;
  return position;
}

ScannedNumber EntryScanner::scanNumber(std::string_view line, std::size_t position, ItemKind kind) {
  const ScannedValue scanned = scanValue(line, position);
  if (kind == ItemKind::Integer16) {
    return {ValueConversions::roundDoubleToInteger(scanned.value), scanned.next};
  }
  return {toSingle(scanned.value), scanned.next};
}

namespace {

std::int64_t clampExponent(std::int64_t e, std::int64_t limit) {
  return std::clamp(e, -limit, limit);
}

// One digit of the mantissa, before or after the point.
void addMantissaDigit(NumberForm& form, int digit, bool afterPoint) {
  form.hasDigit = true;
  if (form.significandDigits == 0 && digit == 0) {
    if (afterPoint) --form.power;  // a leading zero only moves the magnitude
  } else if (form.significandDigits < countedDigits) {
    form.significand = form.significand * 10 + static_cast<unsigned>(digit);
    ++form.significandDigits;
    if (afterPoint) --form.power;
  } else if (!afterPoint) {
    ++form.power;  // dropped, but it still makes the number longer
  }
}

NumberForm readDecimal(std::string_view line, std::size_t at) {
  NumberForm form;
  const std::size_t size = line.size();
  if (at < size && isSign(line[at])) {
    form.negative = line[at] == '-';
    ++at;
  }
  bool afterPoint = false;
  for (at = EntryScanner::skipBlanks(line, at); at < size;
       at = EntryScanner::skipBlanks(line, at + 1)) {
    const char c = line[at];
    if (isDigit(c)) {
      addMantissaDigit(form, c - '0', afterPoint);
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      form.hasPointOrExponent = true;
    } else {
      break;
    }
  }
  if (at < size && isExponentLetter(line[at])) {
    form.hasPointOrExponent = true;
    at = EntryScanner::skipBlanks(line, at + 1);
    bool negativeExponent = false;
    if (at < size && isSign(line[at])) {
      negativeExponent = line[at] == '-';
      at = EntryScanner::skipBlanks(line, at + 1);
    }
    std::int64_t exponent = 0;
    for (; at < size && isDigit(line[at]); at = EntryScanner::skipBlanks(line, at + 1)) {
      exponent = std::min(exponent * 10 + (line[at] - '0'), exponentCeiling);
    }
    form.power += negativeExponent ? -exponent : exponent;
  }
  form.power = clampExponent(form.power, exponentCeiling);
  form.end = at;
  return form;
}

NumberForm readRadix(std::string_view line, std::size_t at) {
  NumberForm form;
  form.radix = true;
  const std::size_t size = line.size();
  ++at;  // the "&"
  unsigned radix = 8;
  if (at < size && (line[at] == 'H' || line[at] == 'h')) {
    radix = 16;
    ++at;
  } else if (at < size && (line[at] == 'O' || line[at] == 'o')) {
    ++at;
  }
  std::uint64_t value = 0;
  for (; at < size; ++at) {
    const int digit = radixDigit(line[at], radix);
    if (digit < 0) break;
    const std::uint64_t longer = value * radix + static_cast<unsigned>(digit);
    if (longer > radixLimit) break;  // the digit stays unread, so the line is refused
    value = longer;
    form.hasDigit = true;
  }
  form.radixDigits = static_cast<std::uint32_t>(value);
  form.end = at;
  return form;
}

double decimalValue(const NumberForm& form) {
  if (form.significand == 0) return 0.0;
  const std::int64_t power = clampExponent(form.power, bufferExponentLimit);
  if (power == 0 && form.significand <= exactIntegerLimit) {
    const double whole = static_cast<double>(form.significand);  // exact: no rounding at all
    return form.negative ? -whole : whole;
  }
  // 18 digits, the letter, a sign and at most four exponent digits.
  char buffer[32];
  char* at = std::to_chars(buffer, buffer + 20, form.significand).ptr;
  *at++ = 'e';
  at = std::to_chars(at, buffer + sizeof buffer, power).ptr;
  double value = 0.0;
  if (std::from_chars(buffer, at, value).ec == std::errc::result_out_of_range) {
    // from_chars says the same for both ends; a value of at least 1 can only have been too large.
    if (form.significandDigits - 1 + power >= 0) RunTimeError::raise(error::Overflow);
    return 0.0;
  }
  return form.negative ? -value : value;
}

double radixValue(const NumberForm& form, bool longSuffix) {
  const std::uint32_t digits = form.radixDigits;
  if (digits <= 0xFFFF && !longSuffix) return static_cast<std::int16_t>(digits);
  return static_cast<std::int32_t>(digits);
}

bool fitsInteger(const NumberForm& form, double value, double low, double high) {
  return form.hasDigit && !form.hasPointOrExponent && value >= low && value <= high;
}

float toSingle(double value) {
  if (std::fabs(value) >= singleOverflowEdge) RunTimeError::raise(error::Overflow);
  const float single = static_cast<float>(value);
  return single == 0.0f ? 0.0f : single;  // an underflow gives plain 0
}

}  // namespace

}  // namespace tindre
