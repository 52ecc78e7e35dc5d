#pragma once

#include <functional>

#include "platform/file_system.h"

namespace tindre::platform::posix {

// The wait of a device transfer, held in one poll of the device and the keyboard together.
// breakTyped is asked once before the poll (for keys the key source already holds) and whenever
// keys come in; it takes them and says whether the break was among them, and then onBreak ends
// the program. Without a keyboard (keyFd -1) only the device is watched, after that first ask.
// A keyFd that is a redirected standard input is asked only once bytes came in (askFirst false):
// before that, a read of it would wait on the input instead of the device.
class BreakableWait final : public DeviceWait {
 public:
  BreakableWait(int keyFd, std::function<bool()> breakTyped, std::function<void()> onBreak,
                bool askFirst = true);

  void awaitReady(FileHandle handle, bool forWriting) override;

 private:
  int keyFd_;
  bool askFirst_;
  std::function<bool()> breakTyped_;
  std::function<void()> onBreak_;
};

}  // namespace tindre::platform::posix
