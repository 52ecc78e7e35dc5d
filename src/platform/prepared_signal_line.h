#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tindre::platform {

// The summary line kept ready for a signal handler (or the console's control handler, which runs
// on a thread of its own), which may not allocate: the text before the cause, the text after it
// with its line end. Two copies: the program fills the one the handler does not read, then points
// the handler at it, so a handler arriving during the copy still finds the last whole line. Once
// a handler took the line, the program fills none, and the one taken stays as it was.
class PreparedSignalLine {
 public:
  struct Line {
    std::string_view beforeCause;
    std::string_view afterCause;  // the line end included
  };

  // A line too long for the storage leaves none.
  void prepare(std::string_view beforeCause, std::string_view afterCause, std::string_view lineEnd);
  void forget() { shown_ = -1; }
  // For the handler: the line, once; nothing when none is prepared or it was taken already.
  std::optional<Line> take();

 private:
  struct Storage {
    std::array<char, 16 * 1024> bytes{};
    std::size_t causeAt = 0;
    std::size_t length = 0;
  };
  std::array<Storage, 2> copies_;
  std::atomic<int> shown_{-1};  // the copy a handler reads; -1 for none
  std::atomic<bool> taken_{false};
  static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
                "read by signal handlers");
};

}  // namespace tindre::platform
