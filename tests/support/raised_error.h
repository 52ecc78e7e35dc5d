#pragma once

#include <cstdint>

#include "runtime/run_time_error.h"

namespace tindre::testing {

// The error an action raises, or 0 when it raises none.
template <typename Action>
std::uint16_t errorOf(Action&& action) {
  try {
    action();
  } catch (const RunTimeError& failure) {
    return failure.code();
  }
  return 0;
}

}  // namespace tindre::testing
