// Where the records lie and how they are read and written, in real temporary files.
#include "editor/palette_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

namespace fs = std::filesystem;

// Pins down where a palette byte lies in the image and that reads and writes reach exactly that
// place. Positions count from 1: byte k of creature c is at 44358 + 8 * (c - 1) + k, and the file
// offset is one less. The first test checks the sum alone. The others go through a channel on a
// real file, which the writing tests read back through a separate stream.
struct Place {
  std::int16_t creature;
  int byteIndex;
  std::int32_t position;
};

TEST(PaletteTableTest, PositionsOfTheRecords) {
  const Place places[] = {
      {1, 0, 44358},      {1, 7, 44365},      {2, 0, 44366},
      {4096, 0, 77118},   {4096, 7, 77125},   {4097, 0, 77126},  // no 16-bit wrap from here on
      {12289, 0, 142662}, {32767, 7, 306493},
  };
  for (const Place& place : places) {
    EXPECT_EQ(PaletteTable::positionOf(place.creature, place.byteIndex), place.position)
        << place.creature << "/" << place.byteIndex;
  }
}

// A ROM image in a scratch directory, open on channel 1.
class PaletteTableFileTest : public testing::ScratchDirectory {
 protected:
  void openImage(const std::string& content) {
    // The temporary stream is destroyed at the end of this statement, so the bytes are in the file
    // before the channel opens it.
    std::ofstream(dir / "image.rom", std::ios::binary) << content;
    channels.open("image.rom", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  }
  std::string image() const {
    std::ifstream in(dir / "image.rom", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  platform::posix::PosixFileSystem files;
  FileChannel channels{files};
};

// Byte i of the image holds i mod 251, so that every byte tells where it was read.
std::string countingImage(std::size_t length) {
  std::string content(length, '\0');
  for (std::size_t i = 0; i < length; ++i) content[i] = static_cast<char>(i % 251);
  return content;
}

TEST_F(PaletteTableFileTest, ARecordIsReadByteByByteFromItsPlace) {
  const std::string content = countingImage(80000);
  openImage(content);
  for (std::int16_t creature : {1, 2, 4096}) {
    const PaletteRecord record = PaletteTable::readRecord(channels, 1, creature);
    for (int k = 0; k < 8; ++k) {
      // Offsets count from 0, positions from 1: creature 4096, byte 0 is at 44357 + 8 * 4095 =
      // 77117.
      const std::size_t offset = 44357 + 8 * (creature - 1) + k;
      EXPECT_EQ(record.bytes[k], std::string(1, content[offset])) << creature << "/" << k;
    }
  }
}

TEST_F(PaletteTableFileTest, BytesThatTheFileLacksReadAsCodeZero) {
  openImage(countingImage(44361));  // ends after byte 3 of creature 1
  const PaletteRecord record = PaletteTable::readRecord(channels, 1, 1);
  for (int k = 0; k < 8; ++k) {
    // 44357 mod 251 is 181, so bytes 0 to 3 read as 181 to 184.
    EXPECT_EQ(record.bytes[k], std::string(1, k < 4 ? static_cast<char>((44357 + k) % 251) : '\0'))
        << k;
  }
}

TEST_F(PaletteTableFileTest, AWriteChangesExactlyItsOneByte) {
  const std::string content = countingImage(80000);
  openImage(content);
  // Carried from one write to the next, so an earlier write that got lost would show too. The
  // three places held 181, 189 and 67 before, never 0xAB (171).
  std::string expected = content;
  for (const Place place : {Place{1, 0, 44358}, Place{2, 0, 44366}, Place{4096, 7, 77125}}) {
    PaletteTable::writeByte(channels, 1, place.creature, place.byteIndex, "\xAB");
    expected[static_cast<std::size_t>(place.position - 1)] = '\xAB';
    EXPECT_EQ(image(), expected) << place.creature;
  }
}

TEST_F(PaletteTableFileTest, AWritePastTheEndLengthensTheFile) {
  openImage("");
  PaletteTable::writeByte(channels, 1, 2, 3, std::string(1, '\0'));
  // Creature 2, byte 3 is position 44366 + 3 = 44369, which becomes the length; the gap before it
  // reads as zeros.
  EXPECT_EQ(image(), std::string(44369, '\0'));
}

}  // namespace
}  // namespace tindre
