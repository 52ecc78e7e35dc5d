#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

#include "runtime/run_time_error.h"

namespace tindre {

// Where a call stands in the source. Taken by default arguments at the caller, like
// std::source_location, which not every toolchain this builds with provides.
struct SourcePlace {
  std::string_view file;
  std::uint32_t line = 0;

  static constexpr SourcePlace here(const char* file = __builtin_FILE(),
                                    std::uint32_t line = __builtin_LINE()) {
    return SourcePlace{file, line};
  }
};

// The address the fatal report prints for a call site: the segment stands for the source file,
// the offset for the line, so every call site of the editor prints its own fixed address.
constexpr CallAddress addressOf(SourcePlace where) {
  std::string_view file = where.file;
  if (const auto slash = file.find_last_of("/\\"); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;  // FNV-1a over the file's base name
  for (const char c : file) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return CallAddress{static_cast<std::uint16_t>(0x1000 | (hash & 0x0FFF)),
                     static_cast<std::uint16_t>(where.line)};
}

// The place of the call that failed, kept for the one catch around a script.
class FailedCallSite {
 public:
  // Lives for one statement, as the left operand of a comma: `(site.at(), call())`. When the
  // statement leaves by an exception, its place is kept, unless a place inside it was kept first.
  class Guard {
   public:
    Guard(FailedCallSite& record, SourcePlace where)
        : record_(record), where_(where), unwindingBefore_(std::uncaught_exceptions()) {}
    ~Guard() {
      if (std::uncaught_exceptions() > unwindingBefore_ && !record_.place_) record_.place_ = where_;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    FailedCallSite& record_;
    SourcePlace where_;
    int unwindingBefore_;
  };

  Guard at(SourcePlace where = SourcePlace::here()) { return Guard(*this, where); }
  void clear() { place_.reset(); }
  std::optional<CallAddress> address() const {
    if (!place_) return std::nullopt;
    return addressOf(*place_);
  }

 private:
  std::optional<SourcePlace> place_;
};

}  // namespace tindre
