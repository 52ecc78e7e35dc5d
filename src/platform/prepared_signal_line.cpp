// The summary line kept ready for a handler that cannot allocate.
#include "platform/prepared_signal_line.h"

#include <algorithm>

namespace tindre::platform {

// Builds the line in the copy not shown and stores its index last, so take returns views of a
// finished copy. The first take stops later prepare calls, keeping that text unchanged.
void PreparedSignalLine::prepare(std::string_view beforeCause, std::string_view afterCause,
                               std::string_view lineEnd) {
  if (taken_.load()) return;  // the handler is writing the one shown
  const int next = shown_.load() == 0 ? 1 : 0;
  Storage& copy = copies_[static_cast<std::size_t>(next)];
  const std::size_t length = beforeCause.size() + afterCause.size() + lineEnd.size();
  // The copies below check no bound themselves; exactly 16384 bytes still fit.
  if (length > copy.bytes.size()) {
    shown_ = -1;
    return;
  }
  char* at = std::copy(beforeCause.begin(), beforeCause.end(), copy.bytes.begin());
  at = std::copy(afterCause.begin(), afterCause.end(), at);
  std::copy(lineEnd.begin(), lineEnd.end(), at);
  // Parts of 10, 5 and 1 bytes give causeAt 10 and length 16, which take splits into 10 and 6.
  copy.causeAt = beforeCause.size();
  copy.length = length;
  shown_ = next;
}

std::optional<PreparedSignalLine::Line> PreparedSignalLine::take() {
  // The exchange lets one caller through even if two arrive together.
  if (taken_.exchange(true)) return std::nullopt;
  const int shown = shown_.load();
  if (shown < 0) return std::nullopt;
  const Storage& copy = copies_[static_cast<std::size_t>(shown)];
  return Line{std::string_view(copy.bytes.data(), copy.causeAt),
              std::string_view(copy.bytes.data() + copy.causeAt, copy.length - copy.causeAt)};
}

}  // namespace tindre::platform
