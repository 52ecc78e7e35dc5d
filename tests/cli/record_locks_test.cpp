// The runs that come back to a record they hold, on real files under the lock rule that refuses a
// handle a range it holds itself (as one host does): a --load of several records, and the picker
// going to the next creature and back. Each must write every record it was asked to.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "cli/picker_image.h"
#include "cli/record_edits.h"
#include "palette/palette_table.h"
#include "platform/host.h"
#include "support/exclusive_range_locks.h"
#include "support/temporary_folder.h"

namespace tindre {
namespace {

class RecordLocksTest : public ::testing::Test {
 protected:
  void SetUp() override { folder.write("image.rom", std::string(60000, '\x11')); }
  std::string recordOf(std::int16_t creature) const {
    return folder.read("image.rom").substr(PaletteTable::offsetOf(creature), 8);
  }

  testing::TemporaryFolder folder;
  platform::BatchFiles host = platform::makeBatchFiles();
  testing::ExclusiveRangeLocks files{host.files};
};

cli::RecordEdit editOf(std::int16_t creature, std::uint8_t byte) {
  cli::RecordEdit edit{creature, {}};
  for (auto& value : edit.bytes) value = byte;
  return edit;
}

TEST_F(RecordLocksTest, ALoadOfSeveralRecordsWritesEachOfThem) {
  const struct {
    std::string what;
    std::vector<cli::RecordEdit> edits;
  } cases[] = {
      {"two records", {editOf(5, 0x55), editOf(6, 0x66)}},
      {"three in a run", {editOf(1, 0x01), editOf(2, 0x02), editOf(3, 0x03)}},
      {"out of order, apart", {editOf(40, 0x40), editOf(7, 0x07)}},
  };
  for (const auto& c : cases) {
    SetUp();
    cli::EditSettings settings;
    settings.file = folder.file("image.rom");
    settings.quiet = true;
    settings.onlyChanges = true;
    EXPECT_EQ(cli::RecordEdits::run(c.edits, settings, files, host.backups), 0) << c.what;
    for (const cli::RecordEdit& edit : c.edits) {
      EXPECT_EQ(recordOf(edit.creature), std::string(8, static_cast<char>(*edit.bytes[0])))
          << c.what << ": creature " << edit.creature;
    }
  }
}

TEST_F(RecordLocksTest, ThePickerGoingBackToACreatureReadsAndWritesItAgain) {
  cli::Invocation invocation;
  invocation.file = folder.file("image.rom");
  cli::PickerImage image(files, host.backups, invocation);
  ASSERT_FALSE(image.open().has_value());
  // n, then p: creature 1 is read a second time, then written.
  for (const std::int16_t creature : {1, 2, 1}) {
    const auto read = image.read(creature);
    ASSERT_TRUE(std::holds_alternative<RecordBytes>(read))
        << "creature " << creature << ": " << std::get<std::string>(read);
  }
  const RecordBytes bytes{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(image.write(1, bytes), std::nullopt);
  EXPECT_EQ(recordOf(1), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  EXPECT_EQ(recordOf(2), std::string(8, '\x11')) << "the creature looked at stays as it was";
}

}  // namespace
}  // namespace tindre
