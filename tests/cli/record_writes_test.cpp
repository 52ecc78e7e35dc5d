// How the writing commands reach the file, counted on a real one: --load writes each record's
// changed bytes with one positioned write and flushes once after the last; --set writes each byte
// with its own write and flush, as the editor does.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/record_edits.h"
#include "palette/palette_table.h"
#include "platform/host.h"
#include "support/forwarding_file_system.h"
#include "support/temporary_folder.h"

namespace tindre {
namespace {

using Write = std::pair<std::uint32_t, std::size_t>;  // offset, length

// The host's files with each positioned write and each flush noted; a flush can be made to fail.
class CountedWrites : public testing::ForwardingFileSystem {
 public:
  using testing::ForwardingFileSystem::ForwardingFileSystem;
  // Both overrides note the call before forwarding it, so the counts show what was asked for, even
  // when the call then fails.
  platform::Transfer writeAt(platform::FileHandle handle, std::uint32_t offset,
                             std::span<const char> bytes) override {
    writes.emplace_back(offset, bytes.size());
    return inner_.writeAt(handle, offset, bytes);
  }
  std::optional<platform::FileFailure> flushToMedium(platform::FileHandle handle) override {
    ++flushes;
    // A simulated failure returns before the inner flush, yet it has already been counted, so a
    // failed attempt still shows in flushes.
    if (failFlush) return platform::FileFailure::DeviceError;
    return inner_.flushToMedium(handle);
  }
  std::vector<Write> writes;
  int flushes = 0;
  bool failFlush = false;
};

// The view must hold at least 8 bytes, as indexing it is unchecked. A view made from a plain
// literal ends at its first NUL, so a record with a zero byte needs an explicit length.
cli::RecordEdit editOf(std::int16_t creature, std::string_view bytes) {
  cli::RecordEdit edit{creature, {}};
  for (std::size_t k = 0; k < 8; ++k) edit.bytes[k] = static_cast<std::uint8_t>(bytes[k]);
  return edit;
}

class RecordWritesTest : public ::testing::Test {
 protected:
  // Every byte starts as 0x11, so an edit byte of 0x11 changes nothing and any other value is a
  // change.
  void SetUp() override { folder.write("image.rom", std::string(60000, '\x11')); }
  // The load flag becomes onlyChanges, the one setting that differs here between the --load and
  // --set tests.
  int run(const std::vector<cli::RecordEdit>& edits, bool load) {
    cli::EditSettings settings;
    settings.file = folder.file("image.rom");
    settings.quiet = true;
    settings.onlyChanges = load;
    return cli::RecordEdits::run(edits, settings, files, host.backups);
  }
  // Reads the image back from the folder rather than through the counting wrapper, so it checks
  // the bytes that landed in the file.
  std::string recordOf(std::int16_t creature) const {
    return folder.read("image.rom").substr(PaletteTable::offsetOf(creature), 8);
  }

  testing::TemporaryFolder folder;
  // Must stay declared before files, which is built from host.files: members are initialised in
  // declaration order.
  platform::BatchFiles host = platform::makeBatchFiles();
  CountedWrites files{host.files};
};

TEST_F(RecordWritesTest, ALoadWritesEachChangedRecordOnceAndFlushesOnce) {
  const std::string same(8, '\x11');
  // Differs from the 0x11 fill at indexes 1 and 5 only, so the expected write starts at offset + 1
  // and is 5 - 1 + 1 = 5 bytes long.
  const std::string twoChanged = "\x11\x22\x11\x11\x11\x66\x11\x11";
  // No byte equals the fill, so the whole record of 8 bytes has to be written.
  const std::string whole = "\x01\x02\x03\x04\x05\x06\x07\x08";
  const struct {
    std::string what;
    std::vector<cli::RecordEdit> edits;
    std::vector<Write> writes;
    int flushes;
  } cases[] = {
      {"nothing changes", {editOf(1, same), editOf(2, same)}, {}, 0},
      {"bytes 1 and 5 of one record: one write from 1 to 5, the bytes between as they are",
       {editOf(1, same), editOf(2, twoChanged), editOf(3, whole)},
       {{PaletteTable::offsetOf(2) + 1, 5}, {PaletteTable::offsetOf(3), 8}},
       1},
      {"a creature given twice: the second edit starts where the first left it",
       {editOf(9, whole), editOf(9, whole)},
       {{PaletteTable::offsetOf(9), 8}},
       1},
      {"one record", {editOf(4, whole)}, {{PaletteTable::offsetOf(4), 8}}, 1},
  };
  for (const auto& c : cases) {
    // The fixture is built once for the whole test, so each case restores the image and clears the
    // counters itself. Otherwise the writes of one case would be added to those of the next.
    SetUp();
    files.writes.clear();
    files.flushes = 0;
    EXPECT_EQ(run(c.edits, true), 0) << c.what;
    EXPECT_EQ(files.writes, c.writes) << c.what;
    EXPECT_EQ(files.flushes, c.flushes) << c.what;
    for (const cli::RecordEdit& edit : c.edits) {
      std::string expected;
      // The dereference relies on editOf having given all eight bytes a value.
      for (const auto& byte : edit.bytes) expected += static_cast<char>(*byte);
      EXPECT_EQ(recordOf(edit.creature), expected) << c.what << ": creature " << edit.creature;
    }
  }
}

TEST_F(RecordWritesTest, SetWritesAndFlushesEachByteOnItsOwn) {
  // Only bytes 1 and 5 get a value; the other six stay empty. Two writes of length 1 are expected,
  // with bytes 2 to 4 not written, where a load would cover 1 to 5 in one write.
  cli::RecordEdit edit{2, {}};
  edit.bytes[1] = 0x22;
  edit.bytes[5] = 0x66;
  EXPECT_EQ(run({edit}, false), 0);
  const std::vector<Write> writes{{PaletteTable::offsetOf(2) + 1, 1},
                                  {PaletteTable::offsetOf(2) + 5, 1}};
  EXPECT_EQ(files.writes, writes);
  EXPECT_EQ(files.flushes, 2);
  EXPECT_EQ(recordOf(2), std::string("\x11\x22\x11\x11\x11\x66\x11\x11", 8));
}

// The flush that makes the writes true fails: the run fails, though every record was written.
TEST_F(RecordWritesTest, AFailedFlushAfterTheLastRecordFailsTheLoad) {
  files.failFlush = true;
  EXPECT_EQ(run({editOf(1, "\x01\x01\x01\x01\x01\x01\x01\x01"),
                 editOf(2, "\x02\x02\x02\x02\x02\x02\x02\x02")},
                true),
            1);
  // Both records differ from the fill, so each needs its write. Two writes and one flush show that
  // the failure came after the last record and that the flush was not tried again.
  EXPECT_EQ(files.writes.size(), 2u);
  EXPECT_EQ(files.flushes, 1);
}

}  // namespace
}  // namespace tindre
