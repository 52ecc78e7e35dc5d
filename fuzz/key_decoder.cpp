// Any byte stream, read in chunks of any size with pauses of any length between them: the
// decoder must not crash, must give only well-formed key pairs, and must hold a bounded amount.
// The input's front is the terminal's bytes; its back decides the chunk sizes and the pauses.
#include "platform/vt/key_decoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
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

bool wellFormed(Key k) {
  if (k.character == 0) return recognisedScan(k.scan);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
