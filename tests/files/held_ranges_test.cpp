// The record locks a channel holds: each byte range is asked of the host once, whatever order and
// overlap the requests come in, under the rule that refuses a handle a range it holds itself.
#include "files/held_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file_channel.h"
#include "platform/host.h"
#include "support/exclusive_range_locks.h"
#include "support/raised_error.h"
#include "support/temporary_folder.h"

namespace tindre {
namespace {

using Range = HeldRanges::Range;

TEST(HeldRangesTest, OnlyWhatIsNotHeldIsMissing) {
  const struct {
    std::string what;
    std::vector<Range> held;
    Range asked;
    std::vector<Range> missing;
  } cases[] = {
      {"nothing held", {}, {8, 16}, {{8, 16}}},
      {"the same range", {{8, 16}}, {8, 16}, {}},
      {"inside a held one", {{0, 64}}, {8, 16}, {}},
      {"touching before and after", {{0, 8}, {16, 24}}, {8, 16}, {{8, 16}}},
      {"overlapping its start", {{0, 12}}, {8, 16}, {{12, 16}}},
      {"overlapping its end", {{12, 40}}, {8, 16}, {{8, 12}}},
      {"a hole between two", {{0, 10}, {12, 20}}, {8, 16}, {{10, 12}}},
      {"over several", {{2, 4}, {6, 8}}, {0, 10}, {{0, 2}, {4, 6}, {8, 10}}},
      {"records one by one, then the run", {{0, 8}, {8, 16}, {16, 24}}, {0, 24}, {}},
      {"a run, then a record in it", {{0, 262136}}, {44360, 44368}, {}},
  };
  for (const auto& c : cases) {
    HeldRanges held;
    for (const auto& [start, end] : c.held) held.add(start, end);
    EXPECT_EQ(held.missing(c.asked.first, c.asked.second), c.missing) << c.what;
    held.add(c.asked.first, c.asked.second);
    EXPECT_TRUE(held.missing(c.asked.first, c.asked.second).empty()) << c.what;
  }
}

// A channel on a real file, under the rule that refuses a handle what it already holds.
class ChannelLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("image.rom", std::string(60000, '\x11'));
    open();
  }
  void open() {
    channels.setAlias(folder.file("image.rom"), folder.file("image.rom"));
    channels.open(folder.file("image.rom"), 1, FileChannel::noRecordLength,
                  FileChannel::byteAddressedMode);
  }

  testing::TemporaryFolder folder;
  platform::BatchFiles host = platform::makeBatchFiles();
  testing::ExclusiveRangeLocks files{host.files};
  FileChannel channels{files};
};

TEST_F(ChannelLocksTest, ARangeIsAskedOfTheHostOnceAndTheCloseGivesItBack) {
  using Asked = std::vector<testing::ExclusiveRangeLocks::Range>;
  channels.lockForWriting(1, 44358, 8);
  channels.lockForWriting(1, 44358, 8);  // the same record read again
  channels.lockForWriting(1, 44362, 8);  // half of it and half of the next
  channels.lockForWriting(1, 44358, 16);
  EXPECT_EQ(files.asked, (Asked{{44357, 8}, {44365, 4}, {44369, 4}}));
  channels.closeAll();
  files.asked.clear();
  open();
  channels.lockForWriting(1, 44358, 8);
  EXPECT_EQ(files.asked, (Asked{{44357, 8}})) << "a new open holds nothing yet";
}

TEST_F(ChannelLocksTest, ARangeAnotherHandleHoldsIsStillRefused) {
  FileChannel other{files};
  other.setAlias(folder.file("image.rom"), folder.file("image.rom"));
  other.open(folder.file("image.rom"), 1, FileChannel::noRecordLength,
             FileChannel::byteAddressedMode);
  channels.lockForWriting(1, 44358, 8);
  // The host's own lock answers for the other handle: on POSIX an open file description's lock.
  EXPECT_EQ(testing::errorOf([&] { other.lockForWriting(1, 44358, 8); }), error::PermissionDenied);
  EXPECT_EQ(testing::errorOf([&] { other.lockForWriting(1, 44366, 8); }), 0u)
      << "the next record is free";
}

}  // namespace
}  // namespace tindre
