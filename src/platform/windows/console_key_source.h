#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <optional>

#include "platform/key_source.h"

namespace tindre::platform::windows {

// The PC pair of a console key event: character keys as (code page 437 code, scan code), the
// cursor, editing and function keys as (0, scan code) with the PC's codes for Shift, Ctrl and Alt
// (Alt wins over Ctrl, Ctrl over Shift), Ctrl+Break as (0, 0), a character the code page lacks
// as keys::Unrepresentable. Nothing for a key-up, a modifier key alone, and a combination the PC
// keyboard gives no recognised pair for.
std::optional<Key> keyOfEvent(const KEY_EVENT_RECORD& event);

// Keys from the console's input buffer. A key held down comes as its repeat count of keys; a
// change of the window's size calls onResize.
class ConsoleKeySource final : public KeySource {
 public:
  ConsoleKeySource(HANDLE input, std::function<void()> onResize);

  std::optional<Key> takeKey() override;
  // Blocks until an input event of any kind is waiting, or Ctrl+Break's control event came.
  void waitForKey() override;
  void waitForKeyAtMost(std::chrono::milliseconds limit) override;
  // The key with Shift where the console's event held it beside a cursor or editing key.
  std::optional<KeyInput> takeInput() override;
  void discardTypedAhead() override;

 private:
  void readWaitingEvents();

  HANDLE input_;
  std::function<void()> onResize_;
  std::deque<KeyStroke> keys_;
};

}  // namespace tindre::platform::windows
