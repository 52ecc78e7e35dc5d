// Any typed line gives a value and a position inside it, or error 6 or 13; nothing else.
// The first byte picks the starting position, the rest (at most 255 bytes) is the line.

#include "console/entry_scanner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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
  return 0;
}
