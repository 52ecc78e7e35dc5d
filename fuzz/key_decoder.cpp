// The key decoder under two loads from the same input.
//
// Any byte stream, read in chunks of any size with pauses of any length between them: the
// decoder must not crash, must give only well-formed key pairs, and must hold a bounded amount.
// The input's front is the terminal's bytes; its back decides the chunk sizes and the pauses.
//
// Keys the table knows, each sent as a terminal would send it (with a modifier parameter, the
// rxvt finals, an Alt prefix, one byte at a time with short pauses): the decoder must give
// exactly the pair the table lists for that modifier, and the character typed after it. The
// bytes are built here from the table's forms, not by the decoder, so a key decoded as another
// (two swapped, a modifier taken for another) is found, not only a crash.
#include "platform/vt/key_decoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/vt/key_table.h"

namespace {

using tindre::platform::Key;
using tindre::platform::vt::KeyDecoder;
using tindre::platform::vt::SequenceForm;
using tindre::platform::vt::TerminalKey;
using tindre::platform::vt::terminalKeys;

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
  // A character the code page lacks: scan 255, which no PC key gives.
  if (k == Key{0, 255}) return true;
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

// The pair the table gives for a key with these modifiers: Alt (or Meta) over Ctrl over Shift.
std::optional<Key> expectedPair(const TerminalKey& entry, unsigned bits) {
  const Key key = (bits & (alt | meta)) ? entry.keys.alt
                  : (bits & ctrl)       ? entry.keys.ctrl
                  : (bits & shift)      ? entry.keys.shift
                                        : entry.keys.plain;
  if (key == Key{0, 0}) return std::nullopt;
  return key;
}

struct Sent {
  std::string bytes;
  unsigned bits = 0;
  bool needsQuiet = false;  // a lone ESC is Esc only once the input has gone quiet
};

// How a terminal sends the entry's key with the modifiers the input picks (when its form can
// carry them).
Sent sequenceFor(const TerminalKey& entry, FuzzedDataProvider& input) {
  const char id = static_cast<char>(entry.id);
  const unsigned bits = input.ConsumeIntegralInRange<unsigned>(0, 15);
  const bool altPrefix = input.ConsumeBool();
  const std::string esc = altPrefix ? "\x1b\x1b" : "\x1b";
  const unsigned prefixBits = altPrefix ? alt : 0;
  const std::string modifier = std::to_string(1 + bits);
  switch (entry.form) {
    case SequenceForm::Byte:
      return {std::string(1, id), 0, id == '\x1b'};
    case SequenceForm::AltCharacter: {
      // Letters come in either case; the key is the same.
      const bool upper = id >= 'a' && id <= 'z' && id != 'o' && input.ConsumeBool();
      return {std::string("\x1b") + static_cast<char>(upper ? id - 'a' + 'A' : id), 0};
    }
    case SequenceForm::CsiLetter:
      switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0:
          return {esc + "[" + id, prefixBits};
        case 1:
          return {esc + "[1;" + modifier + id, bits | prefixBits};
        default:
          return {esc + "[;" + modifier + id, bits | prefixBits};  // an empty 1
      }
    case SequenceForm::CsiNumber: {
      const std::string number = std::to_string(entry.id);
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
    case SequenceForm::Ss3Letter:
      switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0:
          return {esc + "O" + id, prefixBits};
        case 1:
          return {esc + "O" + modifier + id, bits | prefixBits};
        default:
          return {esc + "O1;" + modifier + id, bits | prefixBits};
      }
    case SequenceForm::LinuxFunction:
      return {esc + "[[" + id, prefixBits};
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

void checkTableKeys(FuzzedDataProvider& input) {
  KeyDecoder decoder;
  const std::size_t entries = std::size(terminalKeys);
  while (input.remaining_bytes() > 0) {
    const TerminalKey& entry =
        terminalKeys[input.ConsumeIntegralInRange<std::size_t>(0, entries - 1)];
    const Sent sent = sequenceFor(entry, input);
    feedSlowly(decoder, sent.bytes, input);
    if (sent.needsQuiet) decoder.timeout(KeyDecoder::escapeTimeout);
    // A character typed after the key is its own key: the sequence took no byte too many.
    const char after = static_cast<char>(input.ConsumeIntegralInRange<int>('a', 'z'));
    feedSlowly(decoder, std::string(1, after), input);

    const std::optional<Key> expected = expectedPair(entry, sent.bits);
    if (expected) check(decoder.next() == expected);
    check(decoder.next() == Key{static_cast<std::uint8_t>(after), 0});
    check(!decoder.hasKey() && decoder.pendingBytes() == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider table(data, size);
  checkTableKeys(table);

  FuzzedDataProvider input(data, size);
  KeyDecoder decoder;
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
