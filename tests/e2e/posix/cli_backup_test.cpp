// --backup: the whole image beside it, under the first free name, before the first write; when it
// cannot be made, nothing is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

class CliBackupTest : public CliRunTest {};

TEST_F(CliBackupTest, HoldsTheImageAsItWasBeforeTheFirstWrite) {
  writeImage(sampleImage());
  const CliOutcome outcome = run({"--backup", "image.rom", "2"}, valueKeys(8));
  EXPECT_TRUE(outcome.exitedWith(0));
  EXPECT_EQ(image(), imageWith(sampleImage(), 8));
  EXPECT_EQ(image("image.rom.bak"), sampleImage());
  EXPECT_NE(outcome.err.find("(8 of 8 written; backup image.rom.bak)"), std::string::npos)
      << outcome.err;
}

// A sparse image (a record among 64 MiB of holes) gets a sparse copy where the file system keeps
// holes, byte for byte the same.
TEST_F(CliBackupTest, ASparseImageGetsASparseCopy) {
  const std::uintmax_t size = 64 * 1024 * 1024;
  writeImage(sampleImage());
  fs::resize_file(work / "image.rom", size);
  struct stat image {};
  ASSERT_EQ(::stat((work / "image.rom").c_str(), &image), 0);
  if (static_cast<std::uintmax_t>(image.st_blocks) * 512 >= size / 2) {
    GTEST_SKIP() << "this file system keeps no holes";
  }
  const std::string before = this->image();
  const CliOutcome outcome = run({"--backup", "image.rom", "2"}, valueKeys(1));
  EXPECT_EQ(this->image("image.rom.bak"), before);
  struct stat copy {};
  ASSERT_EQ(::stat((work / "image.rom.bak").c_str(), &copy), 0);
  EXPECT_LT(static_cast<std::uintmax_t>(copy.st_blocks) * 512, size / 2)
      << "the copy's holes were written out";
}

TEST_F(CliBackupTest, TakesTheNextFreeNameAndLeavesOlderBackupsAlone) {
  writeImage(sampleImage());
  writeImage("first", "image.rom.bak");
  writeImage("second", "image.rom.bak.1");
  const CliOutcome outcome = run({"--backup", "image.rom", "2"}, valueKeys(1));
  EXPECT_EQ(image("image.rom.bak"), "first");
  EXPECT_EQ(image("image.rom.bak.1"), "second");
  EXPECT_EQ(image("image.rom.bak.2"), sampleImage());
  EXPECT_EQ(image(), imageWith(sampleImage(), 1));
  EXPECT_NE(outcome.err.find("backup image.rom.bak.2"), std::string::npos) << outcome.err;
}

TEST_F(CliBackupTest, NothingIsCreatedWithoutTheOptionNorBeforeAWrite) {
  writeImage(sampleImage());
  run({"image.rom", "2"}, valueKeys(8));
  EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"});
  // With the option, a run that ends before its first write makes no backup either.
  run({"--backup", "image.rom", "2"}, "k\x03");
  EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"});
}

// The unprivileged user may write the image but not the folder it lies in: the backup cannot be
// made, so not one byte is written, and the run ends as an error does.
TEST_F(CliBackupTest, ABackupThatCannotBeMadeWritesNothing) {
  writeImage(sampleImage());
  fs::permissions(work / "image.rom", fs::perms(0666));
  const CliOutcome refused = run({"--backup", "image.rom", "2"}, valueKeys(8), dropRoot);
  EXPECT_EQ(image(), sampleImage());
  EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"});
  EXPECT_NE(refused.out.find("Path/File access error"), std::string::npos) << "on the screen";
  EXPECT_NE(refused.err.find("(0 of 8 written; no backup image.rom.bak: permission denied; "
                             "Path/File access error)"),
            std::string::npos)
      << refused.err;

  const CliOutcome fatal = run({"image.rom", "2"}, "k300\rk", dropRoot);
  EXPECT_EQ(refused.exitCode(), 1);
  EXPECT_EQ(refused.exitCode(), fatal.exitCode()) << "the exit of any other fatal error";
  // The same user without the option: the image was writable all along.
  const CliOutcome plain = run({"image.rom", "2"}, valueKeys(8), dropRoot);
  EXPECT_TRUE(plain.exitedWith(0));
  EXPECT_EQ(image(), imageWith(sampleImage(), 8));
}

// A full medium part way through the copy: the half backup is removed, the image untouched.
TEST_F(CliBackupTest, AHalfMadeBackupIsRemovedAndNothingWritten) {
  writeImage(sampleImage());
  const auto limitFileSize = [] {
    const rlimit limit{32 * 1024, 32 * 1024};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  };
  const CliOutcome outcome = run({"--backup", "image.rom", "2"}, valueKeys(8), limitFileSize);
  EXPECT_EQ(image(), sampleImage());
  EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"});
  EXPECT_NE(outcome.out.find("Disk full"), std::string::npos);
  EXPECT_NE(outcome.err.find("no backup image.rom.bak: no room on the medium; Disk full"),
            std::string::npos)
      << outcome.err;
}

}  // namespace
