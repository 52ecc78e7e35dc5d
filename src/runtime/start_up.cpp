// The start-up steps that belong to the run-time support.
#include "runtime/start_up.h"

#include <cfenv>
#include <cstdlib>
#include <new>

namespace tindre {

void setFloatingPointEnvironment() {
  std::fesetround(FE_TONEAREST);
}

std::optional<std::string> no87Echo(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const auto first = value->find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  return value->substr(first) + "\r\n";
}

namespace {

// The reserve the new handler gives up; the handler is process-wide, so is this.
MemoryReserve* heldReserve = nullptr;

}  // namespace

MemoryReserve::MemoryReserve() {
  // malloc, not the nothrow new: that one throws inside and catches, and a throw with no memory
  // left for the exception ends the process.
  // Address space is what a limit counts and what freeing gives back: the pages need not be
  // touched.
  block_ = static_cast<char*>(std::malloc(size));
  if (!block_) return;
  heldReserve = this;
  std::set_new_handler(&MemoryReserve::releaseAndFail);
}

MemoryReserve::~MemoryReserve() {
  if (heldReserve == this) {
    std::set_new_handler(nullptr);
    heldReserve = nullptr;
  }
  std::free(block_);
}

// The failing allocation is not retried: it fails as bad_alloc, which now has room to be thrown,
// and the end sequence has room to run. A later failure throws as usual.
void MemoryReserve::releaseAndFail() {
  std::set_new_handler(nullptr);
  if (heldReserve) {
    std::free(heldReserve->block_);
    heldReserve->block_ = nullptr;
    heldReserve = nullptr;
  }
  throw std::bad_alloc();
}

}  // namespace tindre
