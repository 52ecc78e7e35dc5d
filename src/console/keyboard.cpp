// The keyboard: the console's key queue, or the bytes of a redirected standard input.
#include "console/keyboard.h"

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/run_time_error.h"

namespace tindre {
namespace {

// A redirected input byte that a poll gives as two characters, code 0 and the byte itself, and
// not as a one-character text; it takes no byte after it along.
constexpr std::uint8_t twoCharacterByte = 254;

struct ScanRange {
  std::uint8_t first;
  std::uint8_t last;
};

// The scan codes that a poll returns as code 0 and the scan code; every other one yields nothing.
namespace scan = platform::scan;
constexpr std::array<ScanRange, 14> recognisedScanRanges{{
    {scan::Ctrl2, scan::Ctrl2},
    {scan::ShiftTab, scan::ShiftTab},
    {scan::AltQ, scan::AltP},
    {scan::AltA, scan::AltL},
    {scan::AltZ, scan::AltM},
    {scan::F1, scan::F10},
    {scan::Home, scan::PgUp},  // Home, Up, PgUp
    {scan::Left, scan::Left},
    {scan::Right, scan::Right},
    {scan::End, scan::Del},             // End, Down, PgDn, Ins, Del
    {scan::ShiftF1, scan::AltF10},      // F1..F10 with Shift, Ctrl or Alt
    {scan::CtrlPrtSc, scan::CtrlHome},  // Ctrl+PrtSc, Ctrl+Left, Ctrl+Right, Ctrl+End, Ctrl+PgDn
    {scan::Alt1, scan::CtrlPgUp},       // Alt with a digit, minus or equals; Ctrl+PgUp
    {scan::F11, scan::AltF12},          // F11, F12, and with Shift, Ctrl or Alt
}};

constexpr bool isRecognisedScan(std::uint8_t scan) {
  return std::any_of(recognisedScanRanges.begin(), recognisedScanRanges.end(),
                     [scan](ScanRange r) { return scan >= r.first && scan <= r.last; });
}

// The separate cursor block of a 101-key keyboard delivers 224 (or 240) where the keypad delivers
// 0. A 224 or 240 with no scan code is a typed character (a terminal's UTF-8 letter), not a key
// of that block: it must not turn into the break key (0, 0).
platform::Key applyExtendedKeyRule(platform::Key key) {
  if ((key.character == 224 || key.character == 240) && key.scan != 0) key.character = 0;
  return key;
}

std::string textOfKey(platform::Key key) {
  if (key.character != 0) {
    if (key.character == platform::ignoredCharacter) return {};
    return std::string(1, static_cast<char>(key.character));
  }
  if (key.scan == 0 || !isRecognisedScan(key.scan)) return {};  // (0, 0) is Ctrl+Break
  return std::string{'\0', static_cast<char>(key.scan)};
}

}  // namespace

Keyboard::Keyboard(platform::KeySource* keys, platform::ConsoleServices& console,
                   TextScreen& screen)
    : keys_(keys), console_(console), screen_(screen) {}

std::string Keyboard::pollKey() {
  if (!inputIsConsole()) return pollStandardInput();
  const std::optional<platform::Key> key = nextKey();
  if (!key) return {};
  return textOfKey(applyExtendedKeyRule(*key));
}

platform::Key Keyboard::waitKey() {
  if (!inputIsConsole()) {
    if (lookahead_) return *std::exchange(lookahead_, std::nullopt);
    return {readByte(), 0};
  }
  for (;;) {
    if (const std::optional<platform::Key> key = nextKey()) return applyExtendedKeyRule(*key);
    screen_.flush();
    keys_->waitForKey();
  }
}

bool Keyboard::keyWaiting() {
  if (lookahead_) return true;
  if (inputIsConsole()) {
    lookahead_ = keys_->takeKey();
  } else if (const std::optional<std::uint8_t> byte = console_.readStandardInput()) {
    lookahead_ = platform::Key{*byte, 0};
  }
  return lookahead_.has_value();
}

void Keyboard::awaitInput() {
  screen_.flush();
  if (inputIsConsole() && !lookahead_) keys_->waitForKey();
}

void Keyboard::discardTypedAhead() {
  if (!inputIsConsole()) return;  // the bytes of a redirected input are not typed ahead
  lookahead_.reset();
  keys_->discardTypedAhead();
}

std::optional<platform::Key> Keyboard::nextKey() {
  if (lookahead_) return std::exchange(lookahead_, std::nullopt);
  return keys_->takeKey();
}

std::string Keyboard::pollStandardInput() {
  // A key wait takes exactly one byte of the input, whatever its value.
  const std::uint8_t byte =
      lookahead_ ? std::exchange(lookahead_, std::nullopt)->character : readByte();
  if (byte != twoCharacterByte) return std::string(1, static_cast<char>(byte));
  return std::string{'\0', static_cast<char>(byte)};
}

std::uint8_t Keyboard::readByte() {
  if (const std::optional<std::uint8_t> byte = console_.readStandardInput()) return *byte;
  // The end of the input is the program's normal end; without a handler, an error rather than a
  // poll that never ends.
  if (endOfInput_) endOfInput_();
  RunTimeError::raise(error::InputPastEndOfFile);
}

int compareTexts(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto left = static_cast<std::uint8_t>(a[i]);
    const auto right = static_cast<std::uint8_t>(b[i]);
    if (left != right) return left < right ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace tindre
