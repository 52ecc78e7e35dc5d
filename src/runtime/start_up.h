#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tindre {

// Every number conversion runs rounding to nearest, ties to even; overflow and division by zero
// are raised by the code that detects them, so no trap is needed. Set at start-up and again after
// a run-time error.
void setFloatingPointEnvironment();

// What start-up writes for the variable NO87: a value that is not blank, less its leading blanks,
// and a new line; nothing for a blank or absent one.
std::optional<std::string> no87Echo(const std::optional<std::string>& value);

// Memory held back from the start and given up when an allocation first fails, so that the
// failure can still be raised and reported (error 7) rather than end the process unreported.
// Only one is held at a time: the operator new handler it installs is the process's.
class MemoryReserve {
 public:
  static constexpr std::size_t size = 256 * 1024;

  // Takes the reserve; held() is false when even that failed (the low-level failure).
  MemoryReserve();
  ~MemoryReserve();
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;

  bool held() const { return block_ != nullptr; }

 private:
  static void releaseAndFail();

  char* block_ = nullptr;
};

}  // namespace tindre
