#pragma once

#include <cstdint>
#include <optional>

namespace tindre::platform {

// A key as a PC keyboard delivers it: a character code, and the key's scan code.
struct Key {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// The queue of keys the user types on the console.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, or nothing when none is waiting; never blocks.
  virtual std::optional<Key> takeKey() = 0;
  // Blocks in the kernel (never spins) until takeKey may have a key to give.
  virtual void waitForKey() = 0;
  // Drops every key typed ahead.
  virtual void discardTypedAhead() = 0;
};

}  // namespace tindre::platform
