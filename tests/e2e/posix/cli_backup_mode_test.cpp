// A backup holds every byte of the image: nobody may read it who may not read the image.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

class CliBackupModeTest : public CliRunTest {};

TEST_F(CliBackupModeTest, TheBackupIsNoMoreOpenThanTheImage) {
  for (const fs::perms imageMode : {fs::perms(0600), fs::perms(0640), fs::perms(0644)}) {
    emptyWork();
    writeImage(sampleImage());
    fs::permissions(work / "image.rom", imageMode);
    const CliOutcome outcome = run(
        {"--set", "--backup", "image.rom", "2", "1", "=", "=", "=", "=", "=", "=", "="}, "", [] {
          ::umask(022);  // the usual one, that leaves new files readable by all
          return true;
        });
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.err;
    ASSERT_TRUE(fs::exists(work / "image.rom.bak"));
    const fs::perms backupMode = fs::status(work / "image.rom.bak").permissions();
    const fs::perms othersOf = fs::perms::group_all | fs::perms::others_all;
    EXPECT_EQ(backupMode & othersOf & ~imageMode, fs::perms::none)
        << "image " << std::oct << static_cast<int>(imageMode) << ", backup "
        << static_cast<int>(backupMode);
    EXPECT_EQ(image("image.rom.bak"), sampleImage());
  }
}

}  // namespace
