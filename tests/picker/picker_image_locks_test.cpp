// The picker going to the next creature and back, on a real file under the lock rule that refuses
// a handle a range it holds itself (as one host does): the creature it came back to is read and
// written again.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "palette/palette_table.h"
#include "picker/picker_image.h"
#include "support/exclusive_range_locks.h"

namespace tindre {
namespace {

using PickerImageLocksTest = testing::ExclusiveLocksImageTest;

TEST_F(PickerImageLocksTest, ThePickerGoingBackToACreatureReadsAndWritesItAgain) {
  picker::PickerImage image(files, host.backups, folder.file("image.rom"), false);
  ASSERT_FALSE(image.open().has_value());
  // n, then p: creature 1 is read a second time, then written.
  for (const std::int16_t creature : {1, 2, 1}) {
    const auto read = image.read(creature);
    ASSERT_TRUE(std::holds_alternative<RecordBytes>(read))
        << "creature " << creature << ": " << std::get<std::string>(read);
  }
  const RecordBytes bytes{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(image.write(1, bytes).failure, std::nullopt);
  EXPECT_EQ(recordOf(1), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  EXPECT_EQ(recordOf(2), std::string(8, '\x11')) << "the creature looked at stays as it was";
}

}  // namespace
}  // namespace tindre
