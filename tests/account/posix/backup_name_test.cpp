// The backup over real files: a refusal that every name in the row would meet ends the search for
// a name at once with its own reason, and a copy that did not reach the medium is no backup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "account/backup.h"
#include "platform/posix/posix_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

class CountingOpens final : public testing::ForwardingFileSystem {
 public:
  using testing::ForwardingFileSystem::ForwardingFileSystem;
  platform::FileResult<platform::FileHandle> open(const platform::FileName& name,
                                                  platform::AccessCode access) override {
    ++opens;
    return inner_.open(name, access);
  }
  int opens = 0;
};

// The host's files, but that the flush to the medium fails, as fsync can (an I/O error), which
// no real file can be made to do on demand.
class FailingFlush final : public testing::ForwardingFileSystem {
 public:
  using testing::ForwardingFileSystem::ForwardingFileSystem;
  std::optional<platform::FileFailure> flushToMedium(platform::FileHandle) override {
    return platform::FileFailure::WriteFault;
  }
};

class BackupNameTest : public testing::ScratchDirectory {
 protected:
  BackupOutcome backUp(const std::string& image) { return backUp(image, files); }
  BackupOutcome backUp(const std::string& image, platform::FileSystem& through) {
    writeFile(image, "image bytes");
    const auto opened = files.open(hostName(image), platform::AccessCode::ReadOnly);
    EXPECT_FALSE(opened.failure);
    BackupOutcome outcome = Backup::make(through, host, opened.value, image);
    files.close(opened.value);
    return outcome;
  }
  static platform::FileName hostName(const std::string& path) {
    platform::FileName name;
    name.full = name.typed = name.hostPath = path;
    return name;
  }

  platform::posix::PosixFileSystem host;
  CountingOpens files{host};
};

// Whatever answers to a name holds it: a file, a folder, a pipe.
TEST_F(BackupNameTest, TakenNamesAreSteppedOver) {
  writeFile("image.rom.bak", "old");
  std::filesystem::create_directory(dir / "image.rom.bak.1");
  ASSERT_EQ(::mkfifo((dir / "image.rom.bak.2").c_str(), 0600), 0);
  const BackupOutcome outcome = backUp("image.rom");
  EXPECT_FALSE(outcome.problem) << *outcome.problem;
  EXPECT_EQ(outcome.name, "image.rom.bak.3");
  EXPECT_EQ(readFile("image.rom.bak.3"), "image bytes");
  EXPECT_EQ(readFile("image.rom.bak"), "old");
}

// A host name of 252 characters leaves no room for ".bak" in one directory entry: no name of the
// row can be had, and that is no full medium.
TEST_F(BackupNameTest, ANameTooLongForTheRowIsRefusedAtOnceAndNotAsAFullMedium) {
  const std::string image(248, 'x');
  const BackupOutcome outcome = backUp(image + ".rom");
  ASSERT_TRUE(outcome.problem);
  EXPECT_EQ(*outcome.problem, "no such name can be made there");
  EXPECT_LE(files.opens, 3) << "every name of the row was tried";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// A copy that the medium may not hold is no backup: said so, and gone, the image untouched.
TEST_F(BackupNameTest, ACopyWhoseFlushToTheMediumFailsIsReportedAndRemoved) {
  FailingFlush flushFails(files);
  const BackupOutcome outcome = backUp("image.rom", flushFails);
  ASSERT_TRUE(outcome.problem) << "a backup the medium may not hold was taken as made";
  EXPECT_EQ(*outcome.problem, "input/output error");
  EXPECT_EQ(outcome.name, "image.rom.bak");
  EXPECT_FALSE(std::filesystem::exists(dir / "image.rom.bak"));
  EXPECT_EQ(readFile("image.rom"), "image bytes");
}

}  // namespace
}  // namespace tindre
