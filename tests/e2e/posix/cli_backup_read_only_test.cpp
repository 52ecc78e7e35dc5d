// An image the user may read but not write: its first write is refused whatever happens, so a
// backup made before it would only leave one more copy behind with each try.
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

class CliBackupReadOnlyTest : public CliRunTest {};

TEST_F(CliBackupReadOnlyTest, NoBackupIsMadeOfAnImageThatCannotBeWritten) {
  for (const BackupRun& c : backupRuns()) {
    emptyWork();
    writeImage(sampleImage());
    fs::permissions(work / "image.rom", fs::perms(0444));
    // The folder is the user's to write in: only the image's own mode stands in the way.
    fs::permissions(work, fs::perms(0777));
    // Root writes through any mode: the tool runs as nobody.
    const CliOutcome outcome = run(c.arguments, c.input, dropRoot);
    EXPECT_TRUE(outcome.exitedWith(1))
        << c.what << " status " << outcome.status << " (122: could not leave root)";
    EXPECT_NE(outcome.err.find("(0 of 8 written; Path/File access error)"), std::string::npos)
        << c.what << ": " << outcome.err;
    EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"}) << c.what;
    EXPECT_EQ(image(), sampleImage()) << c.what;
  }
}

}  // namespace
