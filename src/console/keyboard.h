#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/text_screen.h"
#include "platform/console_services.h"
#include "platform/key_source.h"

namespace tindre {

// The system's only source of keys: the console's key queue, or the bytes of a redirected
// standard input.
class Keyboard {
 public:
  // keys is the console's key queue, or null when standard input is not the console.
  Keyboard(platform::KeySource* keys, platform::ConsoleServices& console, TextScreen& screen);

  // At most one key, as a text of 0, 1 or 2 characters; never waits for the console. From a
  // redirected standard input, exactly one byte: a one-character text, but for 254, which gives
  // the two characters 0 and 254.
  std::string pollKey();
  // Waits until a key is in the queue and takes it, with the 101-key rule applied.
  platform::Key waitKey();
  // Whether a key is in the queue, without taking it (it is held for the next take). A redirected
  // standard input is read one byte ahead: false only at its end.
  bool keyWaiting();
  // Blocks in the kernel until a key may be there; the screen is flushed first. Used between
  // empty polls so that a wait for a key does not spin.
  void awaitInput();
  void discardTypedAhead();
  bool inputIsConsole() const { return keys_ != nullptr; }

  // What the end of a redirected standard input at a poll does (the normal program end); the
  // handler does not return. Without one (or if it returns) the end raises error 62.
  void setEndOfInputHandler(std::function<void()> handler) { endOfInput_ = std::move(handler); }

 private:
  // The lookahead or the next key of the queue; never waits.
  std::optional<platform::Key> nextKey();
  std::string pollStandardInput();
  // One byte of a redirected standard input; its end runs the end-of-input handler.
  std::uint8_t readByte();

  platform::KeySource* keys_;
  platform::ConsoleServices& console_;
  TextScreen& screen_;
  std::optional<platform::Key> lookahead_;
  std::function<void()> endOfInput_;
};

// Byte-wise unsigned comparison; the shorter text comes first when one is a prefix of the other.
int compareTexts(std::string_view a, std::string_view b);

}  // namespace tindre
