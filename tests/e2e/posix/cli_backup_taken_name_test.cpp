// A backup name that something already holds without being a readable file (a link to nowhere, a
// leftover) is taken like any other: the next free name is used, and that entry is left alone.
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

class CliBackupTakenNameTest : public CliRunTest {};

TEST_F(CliBackupTakenNameTest, ALinkToNowhereOnTheNameGivesTheNextFreeName) {
  writeImage(sampleImage());
  fs::create_symlink(root / "gone" / "old.bak", work / "image.rom.bak");
  const CliOutcome outcome =
      run({"--set", "--backup", "image.rom", "2", "1", "=", "=", "=", "=", "=", "=", "="});
  EXPECT_TRUE(outcome.exitedWith(0)) << outcome.err;
  EXPECT_NE(outcome.err.find("(1 of 8 written; backup image.rom.bak.1)"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(image("image.rom.bak.1"), sampleImage());
  EXPECT_TRUE(fs::is_symlink(work / "image.rom.bak"));
  EXPECT_EQ(fs::read_symlink(work / "image.rom.bak"), root / "gone" / "old.bak");
  EXPECT_FALSE(fs::exists(root / "gone")) << "nothing made through the link";
}

}  // namespace
