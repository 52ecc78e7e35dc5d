// A backup that a file-size limit (ulimit -f) cuts short: nothing is written, no half copy is
// left to be taken for the image, and the run says why, in the batch form as in the editor.
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

// The copy's first writes fit exactly, so the one after them moves no byte at all: the write
// that, unless the signal is ignored, the system answers with SIGXFSZ.
constexpr rlim_t sizeLimit = 64 * 1024;

std::string largeImage() {
  return sampleImage() + std::string(64 * 1024, '\x5A');
}

bool limitFileSize() {
  const rlimit limit{sizeLimit, sizeLimit};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

class CliBackupLimitTest : public CliRunTest {};

TEST_F(CliBackupLimitTest, ABackupCutShortWritesNothingAndLeavesNoHalfCopy) {
  for (const BackupRun& c : backupRuns()) {
    emptyWork();
    writeImage(largeImage());
    const CliOutcome outcome = run(c.arguments, c.input, limitFileSize);
    EXPECT_TRUE(outcome.exitedWith(1)) << c.what << " status " << outcome.status;
    EXPECT_NE(outcome.err.find("no backup image.rom.bak: no room on the medium"), std::string::npos)
        << c.what << ": " << outcome.err;
    EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"}) << c.what;
    EXPECT_EQ(image(), largeImage()) << c.what;
  }
}

}  // namespace
