// Raising a run-time error: a thrown value that carries its code and, once marked, its address.
#include "runtime/run_time_error.h"

namespace tindre {

void RunTimeError::raise(std::uint16_t code) {
  throw RunTimeError(code);
}

const char* RunTimeError::what() const noexcept {
  return "tindre run-time error";
}

}  // namespace tindre
