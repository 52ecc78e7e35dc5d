// An image past what a 32-bit offset reaches (a disk image given by mistake): the copy must stop
// with a refusal, never wrap its offset round to the start and copy for ever. A file of 4 GiB
// cannot be copied in a test, so the file system here answers every read in full, as such an
// image would, and counts the reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "account/backup.h"

namespace {

using namespace tindre::platform;

constexpr FileHandle imageHandle = 3;
constexpr FileHandle backupHandle = 4;
// More reads than it takes to pass 4 GiB in chunks of any size from 64 KiB up.
constexpr long readLimit = (std::int64_t{1} << 32) / (64 * 1024) + 16;

class EndlessImage final : public FileSystem, public tindre::platform::BackupFiles {
 public:
  long reads = 0;
  bool removed = false;
  bool created = false;
  std::uint64_t size = (std::uint64_t{1} << 32) + 1;              // what the image says it holds
  std::optional<FileFailure> probed = FileFailure::FileNotFound;  // what each free-name probe meets
  int probes = 0;
  long writes = 0;
  std::uint64_t lastWrite = 0;
  std::uint64_t lastOffset = 0;
  bool wentBack = false;  // a read at an offset below the one before: the copy went round

  char currentDrive() const override { return 'C'; }
  std::optional<std::string> currentDirectory(char) const override { return ""; }
  FileResult<FileHandle> open(const FileName&, AccessCode) override {
    ++probes;
    return {-1, probed};
  }
  FileResult<FileHandle> create(const FileName&) override { return {-1, FileFailure::Other}; }
  std::optional<FileFailure> close(FileHandle) override { return std::nullopt; }
  bool isCharacterDevice(FileHandle) override { return false; }
  bool setRawMode(FileHandle) override { return true; }
  Transfer readAt(FileHandle handle, std::uint32_t offset, std::span<char> bytes) override {
    if (handle != imageHandle) return {0, FileFailure::Other};
    if (++reads > readLimit) return {0, {}};  // ends a copy that would never end
    wentBack = wentBack || offset < lastOffset;
    lastOffset = offset;
    return {bytes.size(), {}};
  }
  Transfer writeAt(FileHandle, std::uint32_t offset, std::span<const char> bytes) override {
    ++writes;
    lastWrite = offset;
    return {bytes.size(), {}};
  }
  Transfer read(FileHandle, std::span<char>) override { return {0, FileFailure::Other}; }
  Transfer write(FileHandle, std::span<const char>) override { return {0, FileFailure::Other}; }
  FileResult<FileHandle> createNew(const FileName&) override {
    created = true;
    return {backupHandle, {}};
  }
  std::optional<FileFailure> flushToMedium(FileHandle) override { return std::nullopt; }
  FileResult<std::uint64_t> sizeOf(FileHandle) override { return {size, {}}; }
  bool stillNamed(FileHandle) const override { return true; }
  std::string reachedPath(FileHandle) const override { return {}; }
  std::optional<FileFailure> lockForWriting(FileHandle, std::uint32_t, std::uint32_t) override {
    return std::nullopt;
  }
  std::optional<FileFailure> remove(const FileName&) override {
    removed = true;
    return std::nullopt;
  }
  // The patch's calls: no test here makes one.
  FileResult<NameKind> kindOfName(const std::string&) override { return {NameKind::Missing, {}}; }
  bool sameFile(const std::string&, const std::string&) override { return false; }
  FileResult<std::optional<FileHandle>> createExclusive(const std::string&) override {
    return {std::nullopt, FileFailure::Other};
  }
  std::optional<FileFailure> replace(const std::string&, const std::string&) override {
    return FileFailure::Other;
  }
  std::optional<FileFailure> discard(const std::string&) override { return FileFailure::Other; }
};

TEST(BackupSizeTest, AnImageBeyondFourGibibytesIsRefusedBeforeAnythingIsCopiedOrMade) {
  EndlessImage files;
  const tindre::BackupOutcome outcome =
      tindre::Backup::make(files, files, imageHandle, "disk.img");
  ASSERT_TRUE(outcome.problem.has_value()) << "a copy of the first 4 GiB is no backup";
  EXPECT_EQ(*outcome.problem, "the image is too large to copy");
  EXPECT_EQ(files.reads, 0) << "the size is known first";
  EXPECT_FALSE(files.created);
  // Not a full medium: the write it stands for is refused as such.
  EXPECT_EQ(outcome.failure, FileFailure::Other);
}

TEST(BackupSizeTest, AnImageOfExactlyFourGibibytesIsCopiedWhole) {
  EndlessImage files;
  files.size = std::uint64_t{1} << 32;
  const tindre::BackupOutcome outcome =
      tindre::Backup::make(files, files, imageHandle, "disk.img");
  EXPECT_FALSE(outcome.problem.has_value()) << *outcome.problem;
  EXPECT_FALSE(files.wentBack) << "the offset wrapped round to the start";
  EXPECT_EQ(files.lastOffset, (std::uint64_t{1} << 32) - 64 * 1024);
  EXPECT_FALSE(files.removed);
  // The image reads as zeros throughout: a hole but for its last run, which ends the copy.
  EXPECT_EQ(files.writes, 1);
  EXPECT_EQ(files.lastWrite, (std::uint64_t{1} << 32) - 64 * 1024);
}

TEST(BackupSizeTest, NoDescriptorLeftStopsTheSearchForAFreeNameAtOnce) {
  EndlessImage files;
  files.size = 64;
  files.probed = FileFailure::NoFreeHandle;
  const tindre::BackupOutcome outcome =
      tindre::Backup::make(files, files, imageHandle, "disk.img");
  EXPECT_EQ(files.probes, 1);
  ASSERT_TRUE(outcome.problem.has_value());
  EXPECT_EQ(*outcome.problem, "too many files open");
  EXPECT_EQ(outcome.failure, FileFailure::NoFreeHandle);
  EXPECT_FALSE(files.created);
}

}  // namespace
