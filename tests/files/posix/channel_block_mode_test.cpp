// A channel block keeps all eight bits of the mode code it was opened with: the low byte of the
// mode word, whatever stands in the high byte.
#include <gtest/gtest.h>

#include <cstdint>

#include "files/file_channel.h"
#include "platform/posix/posix_file_system.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

struct ModeCase {
  std::uint16_t opened;
  std::uint8_t kept;
};

using ChannelBlockMode = testing::ScratchDirectory;

TEST_F(ChannelBlockMode, IsTheLowByteOfTheModeWord) {
  const ModeCase cases[] = {
      {FileChannel::byteAddressedMode, 0x20}, {0x00A0, 0xA0}, {0x01FF, 0xFF}, {0x8081, 0x81}};
  platform::posix::PosixFileSystem files;
  FileChannel channels{files};
  std::int16_t channel = 1;
  for (const ModeCase& c : cases) {
    channels.open("mode.bin", channel, FileChannel::noRecordLength, c.opened);
    ASSERT_NE(channels.block(channel), nullptr);
    EXPECT_EQ(channels.block(channel)->mode, c.kept) << "opened with " << c.opened;
    ++channel;
  }
}

}  // namespace
}  // namespace tindre
