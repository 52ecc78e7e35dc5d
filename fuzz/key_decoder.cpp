// The key decoder under three loads from the same input.
//
// Any byte stream, read in chunks of any size with pauses of any length between them: the
// decoder must not crash, must give only well-formed key pairs, and must hold a bounded amount.
// The input's front is the terminal's bytes; its back decides the chunk sizes and the pauses.
//
// Keys of the PC keyboard, each sent as a terminal would send it (with a modifier parameter, the
// rxvt finals, an Alt prefix, one byte at a time with short pauses): the decoder must give
// exactly the PC pair for that modifier, and the character typed after it. The keys, their pairs
// and their sequences are written here from the PC keyboard and the terminals' conventions, not
// from the decoder's table, so a wrong entry there (two swapped, a modifier taken for another)
// is found, not only a crash.
//
// Answers of the palette's entries, each as a terminal would send it, split and paused as the
// keys are: the decoder must note the colour told and give the character typed after it.
#include "platform/vt/key_decoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tindre::platform::Key;
using tindre::platform::vt::KeyDecoder;

// The scan codes a key with character code 0 may carry.
bool recognisedScan(std::uint8_t s) {
  return s == 3 || s == 15 || (s >= 16 && s <= 25) || (s >= 30 && s <= 38) ||
         (s >= 44 && s <= 50) || (s >= 59 && s <= 68) || s == 71 || s == 72 || s == 73 || s == 75 ||
         s == 77 || s == 79 || s == 80 || s == 81 || s == 82 || s == 83 || (s >= 84 && s <= 140);
}

// Alt with Enter, Backspace or Tab: the PC's pairs, which nothing recognises.
bool altWithControlKey(std::uint8_t s) {
  return s == 28 || s == 14 || s == 165;
}

bool wellFormed(Key k) {
  // A character the code page lacks and a line end inside a paste: scans no PC key gives.
  if (k == tindre::platform::keys::Unrepresentable || k == tindre::platform::keys::PastedLineEnd)
    return true;
  if (k.character == 0) return recognisedScan(k.scan) || altWithControlKey(k.scan);
  if (k.scan == 0) return true;
  return (k.character == 13 && k.scan == 28) || (k.character == 8 && k.scan == 14) ||
         (k.character == 9 && k.scan == 15) || (k.character == 27 && k.scan == 1);
}

void check(bool condition) {
  if (!condition) std::abort();
}

std::size_t drainChecked(KeyDecoder& decoder) {
  std::size_t count = 0;
  while (const std::optional<Key> key = decoder.next()) {
    check(wellFormed(*key));
    ++count;
  }
  return count;
}

// Modifier bits as terminals encode them: the parameter is 1 + the bits.
constexpr unsigned shift = 1, alt = 2, ctrl = 4, meta = 8;

// The oracle's own key list, written from the PC keyboard's scan codes and the sequences terminals
// send, not from the decoder's table, so that a wrong entry there is found. Each key has its PC
// scan code plain, with Shift, with Ctrl and with Alt; 0 where the PC key gives no code the tool
// recognises (Shift or Alt with a cursor key, say), and then only the sequence's length is checked.
enum class Sends : std::uint8_t {
  CsiLetter,      // ESC [ letter, ESC [ 1;m letter (xterm)
  Ss3Letter,      // ESC O letter (application mode), ESC [ 1;m letter, ESC O m letter
  CsiNumber,      // ESC [ n ~, ESC [ n;m ~ (VT220), ESC [ n ^ / $ / @ (rxvt)
  LinuxFunction,  // ESC [ [ letter (the linux console's F1..F5)
};
struct PcCodes {
  std::uint8_t plain, shift, ctrl, alt;
};
struct OracleKey {
  Sends form;
  int id;  // the letter, or the number before ~
  PcCodes pc;
};
// F1..F10 are 59..68, with Shift 84..93, with Ctrl 94..103, with Alt 104..113; F11 and F12 are 133
// and 134, with Shift 135, 136, with Ctrl 137, 138, with Alt 139, 140.
constexpr PcCodes functionKey(int n) {
  if (n == 11) return {133, 135, 137, 139};
  if (n == 12) return {134, 136, 138, 140};
  const auto k = static_cast<std::uint8_t>(n - 1);
  return {static_cast<std::uint8_t>(59 + k), static_cast<std::uint8_t>(84 + k),
          static_cast<std::uint8_t>(94 + k), static_cast<std::uint8_t>(104 + k)};
}
constexpr OracleKey oracleKeys[] = {
    // Cursor keys: Up 72, Down 80, Right 77 (Ctrl 116), Left 75 (Ctrl 115), Home 71 (Ctrl 119),
    // End 79 (Ctrl 117).
    {Sends::CsiLetter, 'A', {72, 0, 0, 0}},
    {Sends::CsiLetter, 'B', {80, 0, 0, 0}},
    {Sends::CsiLetter, 'C', {77, 0, 116, 0}},
    {Sends::CsiLetter, 'D', {75, 0, 115, 0}},
    {Sends::CsiLetter, 'H', {71, 0, 119, 0}},
    {Sends::CsiLetter, 'F', {79, 0, 117, 0}},
    // The editing block: Home 71, Ins 82, Del 83, End 79, PgUp 73 (Ctrl 132), PgDn 81 (Ctrl 118).
    {Sends::CsiNumber, 1, {71, 0, 119, 0}},
    {Sends::CsiNumber, 2, {82, 0, 0, 0}},
    {Sends::CsiNumber, 3, {83, 0, 0, 0}},
    {Sends::CsiNumber, 4, {79, 0, 117, 0}},
    {Sends::CsiNumber, 5, {73, 0, 132, 0}},
    {Sends::CsiNumber, 6, {81, 0, 118, 0}},
    // Function keys.
    {Sends::Ss3Letter, 'P', functionKey(1)},
    {Sends::Ss3Letter, 'Q', functionKey(2)},
    {Sends::Ss3Letter, 'R', functionKey(3)},
    {Sends::Ss3Letter, 'S', functionKey(4)},
    {Sends::CsiNumber, 11, functionKey(1)},
    {Sends::CsiNumber, 12, functionKey(2)},
    {Sends::CsiNumber, 13, functionKey(3)},
    {Sends::CsiNumber, 14, functionKey(4)},
    {Sends::CsiNumber, 15, functionKey(5)},
    {Sends::CsiNumber, 17, functionKey(6)},
    {Sends::CsiNumber, 18, functionKey(7)},
    {Sends::CsiNumber, 19, functionKey(8)},
    {Sends::CsiNumber, 20, functionKey(9)},
    {Sends::CsiNumber, 21, functionKey(10)},
    {Sends::CsiNumber, 23, functionKey(11)},
    {Sends::CsiNumber, 24, functionKey(12)},
    {Sends::LinuxFunction, 'A', functionKey(1)},
    {Sends::LinuxFunction, 'B', functionKey(2)},
    {Sends::LinuxFunction, 'C', functionKey(3)},
    {Sends::LinuxFunction, 'D', functionKey(4)},
    {Sends::LinuxFunction, 'E', functionKey(5)},
};

// The PC pair for the key with these modifiers, Alt (or Meta) over Ctrl over Shift; none when the
// PC gives no recognised code for it.
std::optional<Key> expectedPair(const PcCodes& pc, unsigned bits) {
  const std::uint8_t scan = (bits & (alt | meta)) ? pc.alt
                            : (bits & ctrl)       ? pc.ctrl
                            : (bits & shift)      ? pc.shift
                                                  : pc.plain;
  if (scan == 0) return std::nullopt;
  return Key{0, scan};
}

// A separate cursor key may come as 224 or 240 with its scan code; it counts as code 0.
Key onThePcKeyboard(Key key) {
  if ((key.character == 224 || key.character == 240) && key.scan != 0) key.character = 0;
  return key;
}

struct Sent {
  std::string bytes;
  unsigned bits = 0;
};

// How a terminal sends the key with the modifiers the input picks (when its form can carry them).
Sent sequenceFor(const OracleKey& key, FuzzedDataProvider& input) {
  const unsigned bits = input.ConsumeIntegralInRange<unsigned>(0, 15);
  const bool altPrefix = input.ConsumeBool();
  const std::string esc = altPrefix ? "\x1b\x1b" : "\x1b";
  const unsigned prefixBits = altPrefix ? alt : 0;
  const std::string modifier = std::to_string(1 + bits);
  const std::string letter(1, static_cast<char>(key.id));
  switch (key.form) {
    case Sends::CsiLetter:
      if (input.ConsumeBool()) return {esc + "[" + letter, prefixBits};
      return {esc + "[1;" + modifier + letter, bits | prefixBits};
    case Sends::Ss3Letter:
      switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0:
          return {esc + "O" + letter, prefixBits};
        case 1:
          return {esc + "[1;" + modifier + letter, bits | prefixBits};
        default:
          return {esc + "O" + modifier + letter, bits | prefixBits};
      }
    case Sends::CsiNumber: {
      const std::string number = std::to_string(key.id);
      switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0:
          return {esc + "[" + number + "~", prefixBits};
        case 1:
          return {esc + "[" + number + ";" + modifier + "~", bits | prefixBits};
        case 2:
          return {esc + "[" + number + "^", ctrl | prefixBits};
        case 3:
          return {esc + "[" + number + "$", shift | prefixBits};
        default:
          return {esc + "[" + number + "@", ctrl | shift | prefixBits};
      }
    }
    case Sends::LinuxFunction:
      return {esc + "[[" + letter, prefixBits};
  }
  return {};
}

void feedSlowly(KeyDecoder& decoder, const std::string& bytes, FuzzedDataProvider& input) {
  for (const char c : bytes) {
    decoder.add(static_cast<std::uint8_t>(c));
    // A pause inside a sequence, shorter than the one that ends a lone ESC.
    decoder.timeout(std::chrono::milliseconds{input.ConsumeIntegralInRange<int>(
        0, static_cast<int>(KeyDecoder::escapeTimeout.count()) - 1)});
  }
}

void checkKnownKeys(FuzzedDataProvider& input) {
  KeyDecoder decoder;
  while (input.remaining_bytes() > 0) {
    const OracleKey& key =
        oracleKeys[input.ConsumeIntegralInRange<std::size_t>(0, std::size(oracleKeys) - 1)];
    const Sent sent = sequenceFor(key, input);
    feedSlowly(decoder, sent.bytes, input);
    // A character typed after the key is its own key: the sequence took no byte too many.
    const char after = static_cast<char>(input.ConsumeIntegralInRange<int>('a', 'z'));
    feedSlowly(decoder, std::string(1, after), input);

    const Key typedAfter{static_cast<std::uint8_t>(after), 0};
    if (const std::optional<Key> expected = expectedPair(key.pc, sent.bits)) {
      const std::optional<Key> decoded = decoder.next();
      check(decoded && onThePcKeyboard(*decoded) == *expected);
      check(decoder.next() == typedAfter);
    } else {
      // No recognised code: the sequence gives one key at most, and nothing of it is left over.
      std::optional<Key> decoded = decoder.next();
      if (decoded != typedAfter) decoded = decoder.next();
      check(decoded == typedAfter);
    }
    check(!decoder.hasKey() && decoder.pendingBytes() == 0);
  }
}

// A palette entry's answer as a terminal sends it, 1 to 4 hex digits a channel in either case,
// ended by ST or BEL, fed slowly between keys: the decoder must note exactly that colour in 16
// bits (the digits repeated to fill them, as X colour names are read) and give no key of it.
void checkPaletteAnswers(FuzzedDataProvider& input) {
  KeyDecoder decoder;
  decoder.expectPaletteAnswers();
  while (input.remaining_bytes() > 0) {
    const int entry = input.ConsumeIntegralInRange<int>(0, 255);
    std::string answer = "\x1b]4;" + std::to_string(entry) + ";rgb:";
    std::uint16_t expected[3];
    for (int channel = 0; channel < 3; ++channel) {
      const int digits = input.ConsumeIntegralInRange<int>(1, 4);
      const unsigned largest = (1u << (4 * digits)) - 1;
      const unsigned value = input.ConsumeIntegralInRange<unsigned>(0, largest);
      const std::string_view hex = input.ConsumeBool() ? "0123456789ABCDEF" : "0123456789abcdef";
      if (channel > 0) answer += '/';
      for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) answer += hex[(value >> shift) & 15];
      expected[channel] =
          static_cast<std::uint16_t>(std::lround(value * 65535.0 / static_cast<double>(largest)));
    }
    answer += input.ConsumeBool() ? "\a" : "\x1b\\";
    feedSlowly(decoder, answer, input);
    const char after = static_cast<char>(input.ConsumeIntegralInRange<int>('a', 'z'));
    feedSlowly(decoder, std::string(1, after), input);
    const auto& told = decoder.replies().palette[static_cast<std::size_t>(entry)];
    check(told && told->red == expected[0] && told->green == expected[1] &&
          told->blue == expected[2]);
    check(decoder.next() == Key{static_cast<std::uint8_t>(after), 0});
    check(!decoder.hasKey() && decoder.pendingBytes() == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider table(data, size);
  checkKnownKeys(table);
  FuzzedDataProvider answers(data, size);
  checkPaletteAnswers(answers);

  FuzzedDataProvider input(data, size);
  KeyDecoder decoder;
  // Half the inputs after the palette was asked for, when ESC ] may begin an answer.
  if (size > 0 && (data[0] & 1) != 0) decoder.expectPaletteAnswers();
  while (input.remaining_bytes() > 0) {
    const std::size_t held = decoder.pendingBytes();
    const std::vector<std::uint8_t> chunk =
        input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(1, 32));
    for (const std::uint8_t byte : chunk) {
      decoder.add(byte);
      check(decoder.pendingBytes() <= KeyDecoder::maxPending);
    }
    // A key comes from bytes: never more keys than bytes came in and were held.
    check(drainChecked(decoder) <= held + chunk.size());

    const std::uint8_t pause = input.ConsumeIntegral<std::uint8_t>();
    if (pause == 0xFF) {
      decoder.clear();
      check(!decoder.hasKey() && decoder.pendingBytes() == 0 && !decoder.pendingDeadline());
      continue;
    }
    const std::chrono::milliseconds quiet{pause % 100};
    const std::size_t before = decoder.pendingBytes();
    decoder.timeout(quiet);
    if (const auto deadline = decoder.pendingDeadline()) {
      check(*deadline > std::chrono::milliseconds{0} && *deadline <= KeyDecoder::escapeTimeout);
      check(quiet + *deadline <= KeyDecoder::escapeTimeout);
    }
    if (quiet >= KeyDecoder::escapeTimeout) check(!decoder.pendingDeadline());
    check(drainChecked(decoder) <= before);
  }
  return 0;
}
