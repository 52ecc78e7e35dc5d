// The host's files under the stricter of the two lock rules: a handle is refused an exclusive
// range that it holds itself, wholly or in part (as LockFileEx refuses it), where a POSIX lock is
// simply taken again. Each range asked for is noted, so a test can say what was locked and how
// often.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "palette/palette_table.h"
#include "platform/host.h"
#include "support/forwarding_file_system.h"
#include "support/temporary_folder.h"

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

// A real image of 60,000 bytes of 0x11 in a scratch folder, reached through the stricter rule.
class ExclusiveLocksImageTest : public ::testing::Test {
 protected:
  void SetUp() override { folder.write("image.rom", std::string(60000, '\x11')); }
  std::string recordOf(std::int16_t creature) const {
    return folder.read("image.rom").substr(PaletteTable::offsetOf(creature), 8);
  }

  TemporaryFolder folder;
  platform::BatchFiles host = platform::makeBatchFiles();
  ExclusiveRangeLocks files{host.files};
};

}  // namespace tindre::testing
