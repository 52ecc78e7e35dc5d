#pragma once

#include <deque>
#include <functional>
#include <stdexcept>

#include "platform/key_source.h"

namespace tindre::testing {

// Thrown when the program would block on an empty key queue that nothing will ever fill.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the program waits for a key that the test never types") {}
};

class FakeKeySource : public platform::KeySource {
 public:
  std::optional<platform::Key> takeKey() override {
    if (keys.empty()) return std::nullopt;
    const platform::Key key = keys.front();
    keys.pop_front();
    return key;
  }
  void waitForKey() override {
    ++waits;
    if (keys.empty() && inputs.empty() && onStarved) onStarved();
    if (keys.empty() && inputs.empty()) throw KeysExhausted();
  }
  // The inputs a full-screen view reads come first (mouse reports, pastes), then the keys.
  std::optional<platform::KeyInput> takeInput() override {
    if (inputs.empty()) return platform::KeySource::takeInput();
    const platform::KeyInput input = inputs.front();
    inputs.pop_front();
    return input;
  }
  void discardTypedAhead() override {
    keys.clear();
    ++discards;
  }

  // Types a character key (scan code 0 is enough for the program's purposes unless given).
  void type(std::uint8_t character, std::uint8_t scan = 0) { keys.push_back({character, scan}); }
  void typeText(std::string_view text) {
    for (char c : text) type(static_cast<std::uint8_t>(c));
  }
  void typeExtended(std::uint8_t scan) { keys.push_back({0, scan}); }

  std::deque<platform::Key> keys;
  std::deque<platform::KeyInput> inputs;
  int waits = 0;
  int discards = 0;
  std::function<void()> onStarved;  // may type more keys when the queue runs dry
};

}  // namespace tindre::testing
