// The host's files under the stricter of the two lock rules: a handle is refused an exclusive
// range that it holds itself, wholly or in part (as LockFileEx refuses it), where a POSIX lock is
// simply taken again. Each range asked for is noted, so a test can say what was locked and how
// often.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "support/forwarding_file_system.h"

namespace tindre::testing {

class ExclusiveRangeLocks : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  using Range = std::pair<std::uint32_t, std::uint32_t>;  // offset, length

  std::optional<platform::FileFailure> lockForWriting(platform::FileHandle handle,
                                                      std::uint32_t offset,
                                                      std::uint32_t length) override {
    asked.emplace_back(offset, length);
    for (const auto& [heldOffset, heldLength] : held_[handle]) {
      if (offset < heldOffset + heldLength && heldOffset < offset + length)
        return platform::FileFailure::SharingViolation;
    }
    if (const auto failure = inner_.lockForWriting(handle, offset, length)) return failure;
    held_[handle].emplace_back(offset, length);
    return std::nullopt;
  }
  std::optional<platform::FileFailure> close(platform::FileHandle handle) override {
    held_.erase(handle);  // the close gives the handle's locks back
    return inner_.close(handle);
  }

  std::vector<Range> asked;  // every lock asked for, in order

 private:
  std::map<platform::FileHandle, std::vector<Range>> held_;
};

}  // namespace tindre::testing
