// Where the records lie and how they are read and written, in real temporary files.
#include "palette/palette_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/raised_error.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

namespace fs = std::filesystem;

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
    std::ofstream(dir / "image.rom", std::ios::binary) << content;
    channels.open("image.rom", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  }
  std::string image() const {
    std::ifstream in(dir / "image.rom", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  platform::posix::PosixFileSystem files;
  FileChannel channels{files};
  PaletteTable table{channels, 1};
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
    const PaletteRecord record = table.readRecord(creature);
    for (int k = 0; k < 8; ++k) {
      const std::size_t offset = 44357 + 8 * (creature - 1) + k;
      EXPECT_EQ(record.bytes[k], std::string(1, content[offset])) << creature << "/" << k;
    }
  }
}

TEST_F(PaletteTableFileTest, BytesThatTheFileLacksReadAsCodeZero) {
  openImage(countingImage(44361));  // ends after byte 3 of creature 1
  const PaletteRecord record = table.readRecord(1);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(record.bytes[k], std::string(1, k < 4 ? static_cast<char>((44357 + k) % 251) : '\0'))
        << k;
  }
}

TEST_F(PaletteTableFileTest, AWriteChangesExactlyItsOneByte) {
  const std::string content = countingImage(80000);
  openImage(content);
  std::string expected = content;
  for (const Place place : {Place{1, 0, 44358}, Place{2, 0, 44366}, Place{4096, 7, 77125}}) {
    table.writeByte(place.creature, place.byteIndex, "\xAB");
    expected[static_cast<std::size_t>(place.position - 1)] = '\xAB';
    EXPECT_EQ(image(), expected) << place.creature;
  }
}

TEST_F(PaletteTableFileTest, AWritePastTheEndLengthensTheFile) {
  openImage("");
  table.writeByte(2, 3, std::string(1, '\0'));
  EXPECT_EQ(image(), std::string(44369, '\0'));
}

// Writes down what the table tells, one line an event, and can refuse writes as a backup that
// could not be made does.
struct RecordingObserver : PaletteObserver {
  void recordRead(const RecordRead& read) override {
    events.push_back("read " + std::string(read.fileName) + " " + std::to_string(read.creature) +
                     " " + std::to_string(read.offset) + " " + std::to_string(read.bytes[0]) + "," +
                     std::to_string(read.bytes[7]) +
                     (read.onDevice ? " device" : " size " + std::to_string(read.fileSize)));
  }
  void recordAtEnd(const RecordAtEnd& end) override {
    events.push_back("end " + std::to_string(end.bytes[0]) + "," + std::to_string(end.bytes[1]) +
                     " size " + std::to_string(end.fileSize) + (end.stillNamed ? "" : " replaced"));
  }
  void promptFor(int byteIndex) override {
    events.push_back("prompt " + std::to_string(byteIndex));
  }
  std::optional<platform::Transfer> beforeWrite(int byteIndex) override {
    events.push_back("before " + std::to_string(byteIndex));
    return refusal;
  }
  void byteWritten(int byteIndex, std::uint8_t byte) override {
    events.push_back("written " + std::to_string(byteIndex) + " " + std::to_string(byte));
  }
  std::vector<std::string> events;
  std::optional<platform::Transfer> refusal;
};

// The last event before the record as the file holds it at the close (a full medium closes the
// channel at once).
std::string lastBeforeTheEnd(const std::vector<std::string>& events) {
  for (auto event = events.rbegin(); event != events.rend(); ++event) {
    if (!event->starts_with("end ")) return *event;
  }
  return "";
}

TEST_F(PaletteTableFileTest, ObserversAreToldTheReadEachPromptAndEachWriteInOrder) {
  openImage(countingImage(80000));
  RecordingObserver first;
  RecordingObserver second;
  table.addObserver(first);
  table.addObserver(second);
  table.promptFor(0);  // nothing to tell before the record is read
  table.readRecord(2);
  table.promptFor(0);
  table.writeByte(2, 0, "\x07");
  table.promptFor(5);
  table.writeByte(2, 5, "\xFE");
  const std::vector<std::string> expected{"read image.rom 2 44365 189,196 size 80000",
                                          "prompt 0",
                                          "before 0",
                                          "written 0 7",
                                          "prompt 5",
                                          "before 5",
                                          "written 5 254"};
  EXPECT_EQ(first.events, expected);
  EXPECT_EQ(second.events, expected);
}

// The failing writes of the host, or an observer refusing in their place: the channel raises as
// for its own write, and nothing is said to be written.
class FailingWrites : public testing::ForwardingFileSystem {
 public:
  using testing::ForwardingFileSystem::ForwardingFileSystem;
  platform::Transfer writeAt(platform::FileHandle, std::uint32_t, std::span<const char>) override {
    return {0, platform::FileFailure::WriteFault};
  }
};

TEST_F(PaletteTableFileTest, AFailedOrRefusedWriteTellsNothingAndWritesNothing) {
  const std::string content = countingImage(80000);
  std::ofstream(dir / "image.rom", std::ios::binary) << content;
  FailingWrites failing{files};
  FileChannel failingChannels{failing};
  failingChannels.open("image.rom", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  PaletteTable failingTable{failingChannels, 1};
  RecordingObserver observer;
  failingTable.addObserver(observer);
  failingTable.readRecord(1);
  EXPECT_EQ(testing::errorOf([&] { failingTable.writeByte(1, 0, "\x01"); }), error::DeviceFault);
  failingChannels.closeAll();  // its hold on the record would refuse the reads below

  const struct {
    platform::Transfer refusal;
    std::uint16_t raised;
  } refusals[] = {
      {{0, platform::FileFailure::AccessDenied}, error::PathFileAccessError},
      {{0, {}}, error::DiskFull},  // nothing moved: the medium is full
  };
  for (const auto& c : refusals) {
    openImage(content);
    PaletteTable refusingTable{channels, 1};
    RecordingObserver refusing;
    refusing.refusal = c.refusal;
    RecordingObserver after;
    refusingTable.addObserver(refusing);
    refusingTable.addObserver(after);
    refusingTable.readRecord(1);
    EXPECT_EQ(testing::errorOf([&] { refusingTable.writeByte(1, 0, "\x01"); }), c.raised);
    EXPECT_EQ(lastBeforeTheEnd(refusing.events), "before 0");
    EXPECT_EQ(lastBeforeTheEnd(after.events).rfind("read ", 0), 0u) << after.events.back();
    EXPECT_EQ(image(), content);
    channels.closeAll();
  }
  EXPECT_EQ(lastBeforeTheEnd(observer.events), "before 0");
}

// The host's files with their positioned reads counted.
class CountingReads : public testing::ForwardingFileSystem {
 public:
  using testing::ForwardingFileSystem::ForwardingFileSystem;
  platform::Transfer readAt(platform::FileHandle handle, std::uint32_t offset,
                            std::span<char> bytes) override {
    ++reads;
    return inner_.readAt(handle, offset, bytes);
  }
  int reads = 0;
};

// A look at a run of records is one request, and each record says whether the file ends before
// its last byte: wholly inside, cut by the end, wholly past it.
TEST_F(PaletteTableFileTest, ARunOfRecordsIsReadInOneRequest) {
  const std::string content = countingImage(44357 + 8 * 3 + 5);  // ends in creature 4's byte 5
  std::ofstream(dir / "image.rom", std::ios::binary) << content;
  CountingReads counting{files};
  FileChannel countedChannels{counting};
  countedChannels.openForReading((dir / "image.rom").string(), 1);
  PaletteTable countedTable{countedChannels, 1};
  const std::vector<RunRecord> run = countedTable.readRun(2, 5);
  EXPECT_EQ(counting.reads, 1);
  ASSERT_EQ(run.size(), 4u);
  const bool pastEnd[] = {false, false, true, true};
  for (std::size_t i = 0; i < run.size(); ++i) {
    EXPECT_EQ(run[i].pastEnd, pastEnd[i]) << "creature " << i + 2;
    for (std::size_t k = 0; k < 8; ++k) {
      const std::size_t offset = 44357 + 8 * (i + 1) + k;
      const auto expected =
          offset < content.size() ? static_cast<std::uint8_t>(content[offset]) : std::uint8_t{0};
      EXPECT_EQ(run[i].bytes[k], expected) << "creature " << i + 2 << " byte " << k;
    }
  }
}

// A device has no offset to hold a record at, and a read would take its bytes: its record is told
// as read from a device, and it is never read back at the close.
TEST_F(PaletteTableFileTest, ADevicesRecordIsToldAsADevicesAndNeverReadBack) {
  channels.setAlias("zeros", "/dev/zero");
  channels.open("zeros", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  RecordingObserver observer;
  table.addObserver(observer);
  EXPECT_EQ(table.readRecord(1).bytes[7], std::string(1, '\0'));
  table.promptFor(0);
  table.writeByte(1, 0, "\x05");
  channels.closeAll();
  const std::vector<std::string> expected{"read /dev/zero 1 44357 0,0 device", "prompt 0",
                                          "before 0", "written 0 5"};
  EXPECT_EQ(observer.events, expected);
}

// At the close the record is read back from the file, with the file's length and whether its
// name still reaches it: another program may have written it, or replaced the file.
TEST_F(PaletteTableFileTest, AtTheCloseTheRecordIsToldAsTheFileHoldsIt) {
  openImage(countingImage(44360));  // the record of creature 1 runs 5 bytes past the end
  RecordingObserver observer;
  table.addObserver(observer);
  table.readRecord(1);
  table.writeByte(1, 1, "\x07");
  {
    std::fstream other(dir / "image.rom", std::ios::binary | std::ios::in | std::ios::out);
    other.seekp(44357);
    other.put('\x09');  // a program that takes no lock
  }
  fs::rename(dir / "image.rom", dir / "moved.rom");
  channels.closeAll();
  ASSERT_FALSE(observer.events.empty());
  EXPECT_EQ(observer.events.front(), "read image.rom 1 44357 " +
                                         std::to_string(std::uint8_t(countingImage(44360)[44357])) +
                                         ",0 size 44360");
  EXPECT_EQ(observer.events.back(), "end 9,7 size 44360 replaced");
}

}  // namespace
}  // namespace tindre
