#pragma once

#include <chrono>
#include <string_view>

namespace tindre {

// What the end sequence reaches outside the run-time support: the file channels, the text screen,
// the keyboard and the console. Wired in main over the real components, so that the run-time
// support depends on nothing outside itself.
class EndServices {
 public:
  virtual ~EndServices() = default;

  // Closes every open channel; raises the error of a close that fails, which still gives its
  // channel up, so that calling again goes on with the rest.
  virtual void closeChannels() = 0;

  // At the text screen's cursor, character by character; newLine as the text screen's own.
  virtual void writeText(std::string_view text) = 0;
  virtual void newLine() = 0;
  // Drops the entry cursor of a half-done entry without showing anything.
  virtual void dropEntryCursor() = 0;
  // Sends what was drawn.
  virtual void flush() = 0;

  // Whether both standard input and output are the console, so that a key can be awaited.
  virtual bool keyWaitPossible() const = 0;
  // Sleeps, never spins, for the duration.
  virtual void pause(std::chrono::milliseconds duration) = 0;
  virtual void discardTypedAhead() = 0;
  // Waits for one key and takes it without showing it.
  virtual void waitForKey() = 0;

  // Gives the display back in the mode it had at start-up, if the program changed it.
  virtual void restoreDisplay() = 0;
  // Puts back the operating system's break checking as found at start-up.
  virtual void restoreBreak() = 0;
};

}  // namespace tindre
