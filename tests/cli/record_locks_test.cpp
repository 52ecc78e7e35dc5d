// A --load of several records on a real file under the lock rule that refuses a handle a range it
// holds itself (as one host does): every record it was asked to write is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/record_edits.h"
#include "palette/palette_table.h"
#include "support/exclusive_range_locks.h"

namespace tindre {
namespace {

using RecordLocksTest = testing::ExclusiveLocksImageTest;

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

}  // namespace
}  // namespace tindre
