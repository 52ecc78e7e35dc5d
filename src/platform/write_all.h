#pragma once

#include <cstddef>
#include <string_view>

namespace tindre::platform {

// The one loop that writes a whole buffer: writeSome(bytes) writes what it can of its front and
// gives the count, 0 when the other end takes nothing more (gone, or failing). Retrying after a
// signal or waiting for room is writeSome's own. Gives the count written in all. No allocation,
// nothing but writeSome: signal and console handlers use it too.
template <typename WriteSome>
std::size_t writeAll(std::string_view bytes, WriteSome writeSome) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t written = writeSome(bytes.substr(done));
    if (written == 0) break;
    done += written;
  }
  return done;
}

}  // namespace tindre::platform
