// Whole buffers to a Win32 handle, in requests a DWORD can count.
#include "platform/windows/handle_writes.h"

#include <algorithm>

#include "platform/write_all.h"

namespace tindre::platform::windows {

std::size_t writeAllTo(HANDLE handle, std::string_view bytes) {
  return platform::writeAll(bytes, [handle](std::string_view rest) -> std::size_t {
    DWORD written = 0;
    const auto length = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 20));
    if (!WriteFile(handle, rest.data(), length, &written, nullptr)) return 0;
    return written;
  });
}

}  // namespace tindre::platform::windows
