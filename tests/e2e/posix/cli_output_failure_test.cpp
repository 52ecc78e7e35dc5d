// An answer that never reached standard output (a full disk, a closed pipe) must not read as
// success: the script that asked for the help or the version would go on with nothing.
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

// Standard output on a device that takes no byte.
bool outputToFullDevice() {
  const int full = ::open("/dev/full", O_WRONLY);
  return full >= 0 && ::dup2(full, 1) == 1;
}

class CliOutputFailureTest : public CliRunTest {};

TEST_F(CliOutputFailureTest, AnAnswerThatCouldNotBeWrittenFailsAndSaysSo) {
  ASSERT_TRUE(fs::exists("/dev/full"));
  writeImage(sampleImage());
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"-V"}, {"--show", "image.rom", "2"}}) {
    const CliOutcome outcome = run(arguments, "", outputToFullDevice);
    EXPECT_TRUE(outcome.exitedWith(1)) << arguments[0] << " status " << outcome.status;
    EXPECT_EQ(outcome.err, "tindre: standard output: write error\n") << arguments[0];
  }
  EXPECT_EQ(image(), sampleImage());
}

}  // namespace
