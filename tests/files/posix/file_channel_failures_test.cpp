// Failure kinds that the host cannot be made to report (sharing violations, a create that finds
// no directory entry, the hardware conditions), told to the channel by a scripted file system.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "files/file_channel.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

using platform::AccessCode;
using platform::FileFailure;
using platform::FileHandle;
using platform::FileResult;
using platform::Transfer;
using testing::errorOf;
using Outcome = std::optional<FileFailure>;

class ScriptedFileSystem : public platform::FileSystem {
 public:
  char currentDrive() const override { return 'C'; }
  std::optional<std::string> currentDirectory(char drive) const override {
    return drive == 'C' ? std::optional<std::string>("WORK") : std::nullopt;
  }
  FileResult<FileHandle> open(const platform::FileName&, AccessCode access) override {
    accessCodes.push_back(access);
    Outcome outcome;
    // Each open takes the next scripted outcome, and an empty queue means success. A case
    // therefore lists outcomes only as far as its last failure: with {denied, denied} the third
    // open succeeds.
    if (!opens.empty()) {
      outcome = opens.front();
      opens.pop_front();
    }
    return handleOr(outcome);
  }
  FileResult<FileHandle> create(const platform::FileName&) override { return handleOr(created); }
  std::optional<FileFailure> close(FileHandle) override {
    // The count goes down even when the close is scripted to fail, so a failed close still counts
    // as the handle given back.
    --openHandles;
    return closed;
  }
  bool isCharacterDevice(FileHandle) override { return device; }
  bool setRawMode(FileHandle) override { return !rawRefused; }
  // The full length is reported even beside a failure, so the byte count gives no hint of trouble
  // and the channel has to look at the failure itself.
  Transfer readAt(FileHandle, std::uint32_t, std::span<char> bytes) override {
    return {bytes.size(), transferred};
  }
  Transfer writeAt(FileHandle, std::uint32_t, std::span<const char> bytes) override {
    return {bytes.size(), transferred};
  }
  std::optional<FileFailure> flushToMedium(FileHandle) override {
    ++flushes;
    return flushed;
  }
  FileResult<std::uint64_t> sizeOf(FileHandle) override { return {size, transferred}; }
  // The name always counts as still reaching the file, so a replaced file is played through the
  // transfer outcome instead.
  bool stillNamed(FileHandle) const override { return true; }
  std::string reachedPath(FileHandle) const override { return {}; }
  std::optional<FileFailure> lockForWriting(FileHandle, std::uint32_t offset,
                                            std::uint32_t length) override {
    // The range is noted before the answer is given, so a refused request is counted as well as a
    // granted one.
    lockedRanges.emplace_back(offset, length);
    return locked;
  }
  Transfer read(FileHandle, std::span<char> bytes) override { return {bytes.size(), transferred}; }
  Transfer write(FileHandle, std::span<const char> bytes) override {
    return {bytes.size(), transferred};
  }

  std::deque<Outcome> opens;  // one per open, in turn; success once they run out
  Outcome created;
  Outcome closed;
  // One outcome shared by reads, writes and the size query. Setting it makes all of them fail
  // alike, which is why the tests set it after the open.
  Outcome transferred;
  std::uint64_t size = 0;
  Outcome flushed;
  Outcome locked;
  int flushes = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lockedRanges;
  bool device = false;
  bool rawRefused = false;
  // One entry for each open tried, failed ones included, in order. A create adds nothing here.
  std::vector<AccessCode> accessCodes;
  // Successful opens and creates minus closes. Zero after a refused open shows that no handle was
  // left behind, including one that a create had handed out.
  int openHandles = 0;

 private:
  // Turns an outcome into a handle result. A failure carries -1 and leaves the count alone.
  // Successes all get the same number 3, so two open channels can't be told apart by handle, only
  // counted.
  FileResult<FileHandle> handleOr(Outcome failure) {
    if (failure) return {-1, failure};
    ++openHandles;
    return {3, {}};
  }
};

constexpr auto RW = AccessCode::ReadWrite;
constexpr auto WO = AccessCode::WriteOnly;
constexpr auto RO = AccessCode::ReadOnly;
constexpr auto denied = FileFailure::AccessDenied;
constexpr auto sharing = FileFailure::SharingViolation;
constexpr auto missing = FileFailure::FileNotFound;

// The script for one open and what must come of it. An error of 0 means that the open succeeds;
// accessCodes is the exact order in which the host must be asked.
struct OpenCase {
  std::string label;
  std::deque<Outcome> opens;
  Outcome create;
  std::uint16_t error;
  std::vector<AccessCode> accessCodes;
};

TEST(FileChannelFailuresTest, TheOpenSequenceMapsEachFailureKind) {
  // Denied and sharing failures move on from read-write to write-only to read-only, and the last
  // one decides the error: {sharing, denied, denied} gives 75, while {denied, denied, sharing}
  // gives 70. Other kinds end the sequence at once. A missing file is created and then opened
  // again from read-write, so {missing, denied} asks for RW, RW, WO and succeeds at the third.
  const OpenCase cases[] = {
      {"denied twice, then read-only", {denied, denied}, {}, 0, {RW, WO, RO}},
      {"sharing violation at every code", {sharing, sharing, sharing}, {}, 70, {RW, WO, RO}},
      {"sharing violation last", {denied, denied, sharing}, {}, 70, {RW, WO, RO}},
      {"sharing violation first", {sharing, denied, denied}, {}, 75, {RW, WO, RO}},
      {"no free handle", {FileFailure::Other}, {}, 75, {RW}},
      {"create: no directory entry", {missing}, FileFailure::NoDirectoryEntry, 67, {RW}},
      {"create: file not found", {missing}, missing, 53, {RW}},
      {"create: path not found", {missing}, FileFailure::PathNotFound, 75, {RW}},
      {"create: hardware", {missing}, FileFailure::NotReady, 71, {RW}},
      {"reopen: file not found", {missing, missing}, {}, 53, {RW, RW}},
      {"reopen: other", {missing, FileFailure::Other}, {}, 75, {RW, RW}},
      {"reopen: denied goes on down", {missing, denied}, {}, 0, {RW, RW, WO}},
      {"write-protected", {FileFailure::WriteProtected}, {}, 70, {RW}},
      {"unrecognised unit", {FileFailure::UnrecognisedUnit}, {}, 68, {RW}},
      {"out of paper", {FileFailure::OutOfPaper}, {}, 27, {RW}},
      {"write fault", {FileFailure::WriteFault}, {}, 25, {RW}},
      {"not ready", {FileFailure::NotReady}, {}, 71, {RW}},
      {"unrecognised media", {FileFailure::UnrecognisedMedia}, {}, 72, {RW}},
      {"hardware, other", {FileFailure::DeviceError}, {}, 57, {RW}},
  };
  for (const OpenCase& c : cases) {
    ScriptedFileSystem files;
    // The queue is copied because the opens use it up; the table's own row stays whole.
    files.opens = c.opens;
    files.created = c.create;
    // The channel works on this same object, not on a copy, so fields changed after the open still
    // take effect. The file system is declared first so that it outlives the channel.
    FileChannel channels{files};
    EXPECT_EQ(errorOf([&] {
                channels.open("image.bin", 1, FileChannel::noRecordLength,
                              FileChannel::byteAddressedMode);
              }),
              c.error)
        << c.label;
    EXPECT_EQ(files.accessCodes, c.accessCodes) << c.label;
    EXPECT_EQ(channels.block(1) != nullptr, c.error == 0) << c.label;
    // In the reopen cases the create succeeds and hands out a handle, so a count of 0 also proves
    // that this one was closed before the error was raised.
    EXPECT_EQ(files.openHandles, c.error == 0 ? 1 : 0) << c.label;
  }
}

TEST(FileChannelFailuresTest, ADeviceThatRefusesRawModeIsGivenUp) {
  ScriptedFileSystem files;
  files.device = true;
  files.rawRefused = true;
  FileChannel channels{files};
  // The open itself succeeds and the refusal comes afterwards, so the channel has a live handle to
  // close before it raises 57.
  EXPECT_EQ(errorOf([&] {
              channels.open("con", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
            }),
            57);
  EXPECT_EQ(channels.block(1), nullptr);
  EXPECT_EQ(files.openHandles, 0);
}

// A failure kind and the error it must raise. The device flag matters because the same kind maps
// differently: NotReady is 71 on a file and 24 on a device.
struct TransferCase {
  bool device;
  FileFailure failure;
  std::uint16_t error;
};

TEST(FileChannelFailuresTest, RefusedTransfersRaiseByKindAndLeaveTheChannelOpen) {
  const TransferCase cases[] = {
      {false, sharing, 70},
      {false, denied, 75},
      {false, FileFailure::PositionRefused, 63},
      {false, FileFailure::NoFreeHandle, 67},  // a backup that found no descriptor left
      {false, FileFailure::NotReady, 71},
      {false, FileFailure::UnrecognisedMedia, 72},
      {true, denied, 57},
      {true, FileFailure::NotReady, 24},
      {true, FileFailure::UnrecognisedMedia, 57},
      {true, FileFailure::OutOfPaper, 27},
  };
  for (const TransferCase& c : cases) {
    ScriptedFileSystem files;
    files.device = c.device;
    FileChannel channels{files};
    channels.open("image.bin", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
    // Set after the open, which has to succeed first for there to be a channel to read and write.
    files.transferred = c.failure;
    std::string text = " ";
    // Reading and writing must raise the same error, and the write also shows that the channel is
    // still usable after the refused read.
    EXPECT_EQ(errorOf([&] { channels.readAt(1, 1, text); }), c.error) << c.error;
    EXPECT_EQ(errorOf([&] { channels.writeAt(1, 1, text); }), c.error) << c.error;
    EXPECT_NE(channels.block(1), nullptr);
  }
}

TEST(FileChannelFailuresTest, AFileReplacedSinceTheOpenIsNotWrittenAndTheChannelStaysOpen) {
  ScriptedFileSystem files;
  FileChannel channels{files};
  channels.open("image.bin", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  files.transferred = FileFailure::Replaced;
  EXPECT_EQ(errorOf([&] { channels.writeAt(1, 1, "x"); }), 75);
  EXPECT_NE(channels.block(1), nullptr);
  // A refused write put nothing on the medium, so no flush may follow it.
  EXPECT_EQ(files.flushes, 0);
}

// The flush outcome and its effects: the error raised, how often the host was asked to flush, and
// whether the channel survives.
struct FlushCase {
  std::string label;
  bool device;
  Outcome flushed;
  std::uint16_t error;
  int flushes;
  bool staysOpen;
};

TEST(FileChannelFailuresTest, EachWriteToAFileIsFlushedAndAFailedFlushIsTheWritesFailure) {
  // NoDirectoryEntry means 61 here, though the same kind raises 67 when a create reports it. It is
  // also the one failure in this table that closes the channel. In the device row a failing flush
  // is scripted, yet no error comes, because the host is never asked.
  const FlushCase cases[] = {
      {"flushed", false, {}, 0, 1, true},
      {"no room at the flush: a full medium", false, FileFailure::NoDirectoryEntry, 61, 1, false},
      {"refused", false, FileFailure::Other, 75, 1, true},
      {"hardware", false, FileFailure::DeviceError, 57, 1, true},
      {"a device has no medium to flush", true, FileFailure::Other, 0, 0, true},
  };
  for (const FlushCase& c : cases) {
    ScriptedFileSystem files;
    files.device = c.device;
    FileChannel channels{files};
    channels.open("image.bin", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
    files.flushed = c.flushed;
    EXPECT_EQ(errorOf([&] { channels.writeAt(1, 5, "x"); }), c.error) << c.label;
    EXPECT_EQ(files.flushes, c.flushes) << c.label;
    EXPECT_EQ(channels.block(1) != nullptr, c.staysOpen) << c.label;
    // Where the channel is given up its handle must go back to the host too, not just its block.
    EXPECT_EQ(files.openHandles, c.staysOpen ? 1 : 0) << c.label;
  }
}

// A batch of writes left unflushed reaches the medium at one flush after them, which fails as a
// write's own flush fails.
TEST(FileChannelFailuresTest, WritesLeftUnflushedReachTheMediumAtOneFlush) {
  const FlushCase cases[] = {
      {"flushed", false, {}, 0, 1, true},
      {"no room at the flush: a full medium", false, FileFailure::NoDirectoryEntry, 61, 1, false},
      {"refused", false, FileFailure::Other, 75, 1, true},
      {"a device has no medium to flush", true, FileFailure::Other, 0, 0, true},
  };
  for (const FlushCase& c : cases) {
    ScriptedFileSystem files;
    files.device = c.device;
    FileChannel channels{files};
    channels.open("image.bin", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
    files.flushed = c.flushed;
    channels.writeAtUnflushed(1, 5, "x");
    channels.writeAtUnflushed(1, 9, "yz");
    // Checked before the flush call, so that a flush made by either write can't pass for the one
    // asked for below.
    EXPECT_EQ(files.flushes, 0) << c.label;
    EXPECT_EQ(errorOf([&] { channels.flush(1); }), c.error) << c.label;
    EXPECT_EQ(files.flushes, c.flushes) << c.label;
    EXPECT_EQ(channels.block(1) != nullptr, c.staysOpen) << c.label;
  }
}

// The opens script decides the access the channel ends up with, and locks is the number of
// requests that must reach the host.
struct LockCase {
  std::string label;
  std::deque<Outcome> opens;
  bool device;
  Outcome locked;
  std::uint16_t error;
  std::size_t locks;
};

TEST(FileChannelFailuresTest, TheWriteLockIsAskedForOnlyWhereTheChannelMayWrite) {
  // One denied open leaves the channel write-only, and the lock is still asked for. Two leave it
  // read-only, so the scripted sharing violation is never met and the result is 0. A device skips
  // the request in the same way.
  const LockCase cases[] = {
      {"taken", {}, false, {}, 0, 1},
      {"held by another", {}, false, sharing, 70, 1},
      {"refused otherwise", {}, false, FileFailure::Other, 75, 1},
      {"write-only", {denied}, false, sharing, 70, 1},
      {"opened for reading only", {denied, denied}, false, sharing, 0, 0},
      {"a device", {}, true, sharing, 0, 0},
  };
  for (const LockCase& c : cases) {
    ScriptedFileSystem files;
    files.opens = c.opens;
    files.device = c.device;
    files.locked = c.locked;
    FileChannel channels{files};
    channels.open("image.bin", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
    EXPECT_EQ(errorOf([&] { channels.lockForWriting(1, 44358, 8); }), c.error) << c.label;
    // This has to stop the test on a mismatch, since the check below reads the first entry.
    ASSERT_EQ(files.lockedRanges.size(), c.locks) << c.label;
    if (c.locks == 1) {
      // Channel positions count from 1 and host offsets from 0, so position 44358 becomes offset
      // 44357; the length stays 8.
      EXPECT_EQ(files.lockedRanges[0], std::make_pair(std::uint32_t{44357}, std::uint32_t{8}));
    }
    EXPECT_NE(channels.block(1), nullptr) << c.label;
  }
}

TEST(FileChannelFailuresTest, AFailedCloseGivesTheChannelUpAndRaises) {
  // Reuses the transfer rows for closing. The same kind again depends on the device flag: Other is
  // 75 for a file and 57 for a device.
  const TransferCase cases[] = {
      {false, FileFailure::Other, 75},
      {false, sharing, 70},
      {false, FileFailure::WriteFault, 25},
      {true, FileFailure::Other, 57},
  };
  for (const TransferCase& c : cases) {
    ScriptedFileSystem files;
    files.device = c.device;
    FileChannel channels{files};
    channels.open("image.bin", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
    channels.open("other.bin", 2, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
    files.closed = c.failure;
    // The first failure ends the pass: channel 1 is already given up when the error is raised, and
    // channel 2 has not been reached. The second call starts with what is left, fails in the same
    // way and gives up channel 2, so repeated calls do come to an end.
    EXPECT_EQ(errorOf([&] { channels.closeAll(); }), c.error);
    EXPECT_EQ(channels.block(1), nullptr);
    EXPECT_NE(channels.block(2), nullptr) << "closeAll goes on when it is called again";
    EXPECT_EQ(errorOf([&] { channels.closeAll(); }), c.error);
    EXPECT_EQ(channels.block(2), nullptr);
  }
}

}  // namespace
}  // namespace tindre
