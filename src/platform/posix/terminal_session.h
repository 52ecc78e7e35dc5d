#pragma once

#include <termios.h>

#include <cstddef>
#include <optional>

namespace tindre::platform::posix {

// The one owner of a terminal's input settings: saves them at construction, switches the break,
// flow-control and signal keys off so that they arrive as bytes, and puts the saved settings back
// exactly, from restore or at the latest from the destructor. While switched off, the emergency
// handlers know both the saved settings and the raw ones (to take the terminal again after a stop).
//
// It never makes the descriptor non-blocking: that flag lives on the file description, which the
// shell shares, and would outlive the program. Readers wait with poll instead.
class TerminalSession {
 public:
  explicit TerminalSession(int fd);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Whether fd is a terminal whose settings could be read (otherwise every call does nothing).
  bool isTerminal() const { return saved_.has_value(); }
  bool switchedOff() const { return switchedOff_; }

  void switchBreakOff();
  void restore();

  // How many bytes already waited in the input queue when the break was switched off, typed while
  // the terminal still turned Enter into a line feed (0 when it did not translate); a line feed
  // among them was an Enter. Given once.
  std::size_t takeCookedTypeAhead();

 private:
  const int fd_;
  std::optional<termios> saved_;
  bool switchedOff_ = false;
  std::size_t cookedTypeAhead_ = 0;
};

}  // namespace tindre::platform::posix
