// Any typed line gives a value and a position inside it, or error 6 or 13; nothing else. The
// first byte picks the starting position, the rest (at most 255 bytes) is the line. The same bytes
// also spell a plain decimal number, whose value must be the double nearest to its first 18
// significant digits: worked out here independently, through strtod on a canonical form, so a
// wrong digit count, tie rule or exponent is found and not only a crash.

#include "console/entry_scanner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/run_time_error.h"

namespace {

using tindre::EntryScanner;
using tindre::ItemKind;
using tindre::RunTimeError;
using tindre::ScannedNumber;

void check(bool holds) {
  if (!holds) std::abort();
}

struct Outcome {
  std::optional<ScannedNumber> scanned;
  std::uint16_t error = 0;
};

Outcome scanNumber(std::string_view line, std::size_t position, ItemKind kind) {
  try {
    return {EntryScanner::scanNumber(line, position, kind), 0};
  } catch (const RunTimeError& e) {
    check(e.code() == tindre::error::Overflow || e.code() == tindre::error::TypeMismatch);
    return {std::nullopt, e.code()};
  }
}

void checkText(std::string_view line, std::size_t from) {
  const tindre::ScannedText text = EntryScanner::scanText(line, from);
  check(text.next >= std::min(from, line.size()) && text.next <= line.size());
  check(text.value.size() <= line.size());
  // The text is the line's own bytes, taken from the starting position on.
  check(line.find(text.value, std::min(from, line.size())) != std::string_view::npos);
}

void checkNumbers(std::string_view line, std::size_t from) {
  const Outcome integer = scanNumber(line, from, ItemKind::Integer16);
  const Outcome single = scanNumber(line, from, ItemKind::Single);
  for (const Outcome* outcome : {&integer, &single}) {
    if (!outcome->scanned) continue;
    check(outcome->scanned->next >= std::min(from, line.size()));
    check(outcome->scanned->next <= line.size());
  }
  if (integer.scanned) check(std::holds_alternative<std::int16_t>(integer.scanned->value));
  if (single.scanned) {
    check(std::holds_alternative<float>(single.scanned->value));
    check(std::isfinite(std::get<float>(single.scanned->value)));
  }
  // The syntax and the suffix do not depend on the kind; only the range does.
  check((integer.error == tindre::error::TypeMismatch) ==
        (single.error == tindre::error::TypeMismatch));
  if (single.error == tindre::error::Overflow) check(integer.error == tindre::error::Overflow);
  if (integer.scanned && single.scanned) {
    check(integer.scanned->next == single.scanned->next);
    const double rounded = std::get<std::int16_t>(integer.scanned->value);
    check(std::fabs(rounded - std::get<float>(single.scanned->value)) <= 0.51);
  }
  // The double the kinds are made from agrees with both.
  if (single.scanned) {
    const tindre::ScannedValue value = EntryScanner::scanValue(line, from);
    check(value.next == single.scanned->next);
    check(std::isfinite(value.value));
    const float narrowed = static_cast<float>(value.value);
    check(narrowed == std::get<float>(single.scanned->value));
  }
}

// A decimal number spelled from the input: sign, digits with a point among them, an exponent,
// and blanks between the characters now and then.
struct Spelled {
  std::string line;
  std::string digits;       // every digit typed, the point left out
  std::size_t pointAt = 0;  // how many of them stand before the point
  long exponent = 0;
  bool negative = false;
};

Spelled spellDecimal(const std::uint8_t* data, std::size_t size) {
  Spelled spelled;
  if (size < 4) return spelled;
  const std::uint8_t flags = data[0];
  const bool blanks = flags & 0x20;
  const auto put = [&](char c) {
    spelled.line += c;
    if (blanks && (spelled.line.size() % 3 == 0)) spelled.line += ' ';
  };
  spelled.negative = flags & 0x01;
  if (spelled.negative)
    put('-');
  else if (flags & 0x02)
    put('+');
  for (std::size_t i = 4; i < size && spelled.digits.size() < 60; ++i)
    spelled.digits += static_cast<char>('0' + data[i] % 10);
  spelled.pointAt = (flags & 0x04) ? data[1] % (spelled.digits.size() + 1) : spelled.digits.size();
  for (std::size_t i = 0; i <= spelled.digits.size(); ++i) {
    if (i == spelled.pointAt && (flags & 0x04)) put('.');
    if (i < spelled.digits.size()) put(spelled.digits[i]);
  }
  if (flags & 0x08) {
    put("EeDd"[flags >> 6]);
    const long magnitude = (data[2] | (data[3] << 8)) % 700;
    spelled.exponent = (flags & 0x10) ? -magnitude : magnitude;
    if (flags & 0x10) put('-');
    for (const char c : std::to_string(magnitude)) put(c);
  }
  return spelled;
}

// The double nearest to the number's first 18 significant digits, later ones dropped; nothing
// when that is too large for a double.
std::optional<double> nearestDouble(const Spelled& spelled) {
  const std::size_t first = spelled.digits.find_first_not_of('0');
  if (first == std::string::npos) return 0.0;
  const std::string significant = spelled.digits.substr(first, 18);
  const long scale =
      static_cast<long>(spelled.pointAt) - static_cast<long>(first) + spelled.exponent;
  const std::string canonical =
      (spelled.negative ? "-0." : "0.") + significant + "e" + std::to_string(scale);
  errno = 0;
  const double value = std::strtod(canonical.c_str(), nullptr);
  if (std::isinf(value)) return std::nullopt;
  return value;
}

void checkAgainstTheNearestDouble(const std::uint8_t* data, std::size_t size) {
  const Spelled spelled = spellDecimal(data, size);
  if (spelled.line.empty()) return;
  const std::optional<double> expected = nearestDouble(spelled);
  try {
    const tindre::ScannedValue scanned = EntryScanner::scanValue(spelled.line, 0);
    check(expected.has_value());
    check(scanned.value == *expected);
    check(std::signbit(scanned.value) == std::signbit(*expected) || *expected == 0.0);
    check(scanned.next == spelled.line.size());
  } catch (const RunTimeError& e) {
    check(e.code() == tindre::error::Overflow && !expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t length = std::min<std::size_t>(size - 1, 255);
  // A buffer of exactly the line's length, so that a read past its end is caught.
  const auto bytes = std::make_unique<char[]>(length);
  std::memcpy(bytes.get(), data + 1, length);
  const std::string_view line(bytes.get(), length);
  const std::size_t from = data[0] % (length + 2);  // now and then past the end
  checkText(line, from);
  checkNumbers(line, from);
  checkAgainstTheNearestDouble(data, size);
  return 0;
}
