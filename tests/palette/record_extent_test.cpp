// Where a record lies against the end of its file, by a table of files cut at and around the
// record, and the refusals' wording.
#include "palette/record_extent.h"

#include <gtest/gtest.h>

#include "palette/palette_table.h"

namespace tindre {
namespace {

// Creatures count from 1 and each record takes 8 bytes, so creature n starts at 0xAD45 + 8 * (n -
// 1). Creature 4097 lands on 0x12D45, which needs more than 16 bits.
TEST(RecordExtentTest, TheOffsetIsTheRecordsByteZeroFromTheStart) {
  EXPECT_EQ(PaletteTable::offsetOf(1), 0xAD45u);
  EXPECT_EQ(PaletteTable::offsetOf(2), 0xAD4Du);
  EXPECT_EQ(PaletteTable::offsetOf(4097), 0xAD45u + 8u * 4096u) << "no 16-bit wrap";
  EXPECT_EQ(PaletteTable::offsetOf(32767), 0xAD45u + 8u * 32766u);
}

TEST(RecordExtentTest, WhollyInsideOnlyWhenTheFileHoldsByteSeven) {
  const std::uint32_t offset = PaletteTable::offsetOf(3);
  const struct {
    std::uint64_t fileSize;
    bool whollyInside;
    int bytesHeld;  // bytes 0..bytesHeld-1 are in the file
  } cases[] = {
      {0, false, 0},
      {offset, false, 0},
      {offset + 1, false, 1},
      {offset + 7, false, 7},
      {offset + 8, true, 8},
      {offset + 9000, true, 8},
  };
  for (const auto& c : cases) {
    const RecordExtent extent{3, offset, c.fileSize};
    EXPECT_EQ(extent.whollyInside(), c.whollyInside) << c.fileSize;
    // Checks every byte as well as the whole: with offset + 7 bytes in the file, bytes 0 to 6 are
    // held and byte 7 is not, so the record is only partly there.
    for (int k = 0; k < PaletteTable::recordSize; ++k)
      EXPECT_EQ(extent.holdsByte(k), k < c.bytesHeld) << c.fileSize << " byte " << k;
  }
}

// Creature 0 stands for none. A file of first + 9 bytes holds creature 1 whole and one byte of
// creature 2, so the two answers are 1 and 2; they agree when the file ends exactly between
// records.
TEST(RecordExtentTest, TheLastCreatureAFileHoldsWhollyOrInPart) {
  const std::uint64_t first = PaletteTable::offsetOf(1);
  const struct {
    std::uint64_t fileSize;
    std::int16_t wholly;
    std::int16_t touched;
  } cases[] = {
      {0, 0, 0},
      {first, 0, 0},
      {first + 1, 0, 1},
      {first + 8, 1, 1},
      {first + 9, 1, 2},
      {first + 8 * 2647 + 3, 2647, 2648},
      {first + 8 * 32767, 32767, 32767},
      {std::uint64_t{1} << 32, 32767, 32767},  // the table ends at the largest creature
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordExtent::lastWhollyInside(c.fileSize), c.wholly) << c.fileSize;
    EXPECT_EQ(RecordExtent::lastTouched(c.fileSize), c.touched) << c.fileSize;
  }
}

// 0xAD45 + 8 * 19999 is 204349, or 0x31E3D, beyond the 131072 bytes of the file.
TEST(RecordExtentTest, TheRefusalsNameTheCreatureTheOffsetAndTheLength) {
  const RecordExtent extent{20000, PaletteTable::offsetOf(20000), 131072};
  EXPECT_EQ(extent.refusal(),
            "the record of creature 20000 at 0x31E3D ends past the end of the file (131072 "
            "bytes); nothing written (--grow lengthens the file)");
  EXPECT_EQ(extent.pickerRefusal(),
            "creature 20000 lies past the end of the file (131072 bytes)");
  // A smaller offset is printed in four digits, without padding to five.
  EXPECT_NE(RecordExtent({1, 0xAD45, 0}).refusal().find(" at 0xAD45 "), std::string::npos);
}

}  // namespace
}  // namespace tindre
