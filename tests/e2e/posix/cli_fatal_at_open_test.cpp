// FILE given, the open fails: the report must wait for the user's key at a terminal. CREATURE,
// typed ahead behind FILE, is no key of the user's and must not answer "Hit any key".
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

class CliFatalAtOpenTest : public CliRunTest {};

TEST_F(CliFatalAtOpenTest, TheReportWaitsForAKeyThoughCreatureWasTypedAhead) {
  writeImage(sampleImage());
  fs::permissions(work / "image.rom", fs::perms(0600));  // root's alone: nobody cannot open it
  tindre::testing::PtyOptions options;
  options.workingDirectory = work;
  const std::string binary = toolPath().string();
  tindre::testing::PtyProcess run(
      [&binary] {
        if (!dropRoot()) return 122;
        ::execl(binary.c_str(), "tindre", "image.rom", "2", static_cast<char*>(nullptr));
        return 121;
      },
      options);
  ASSERT_TRUE(run.waitForText("Path/File access error")) << run.transcript();
  ASSERT_TRUE(run.waitForText("Hit any key to return to system"));
  EXPECT_EQ(run.waitExit(std::chrono::milliseconds(1500)), -1)
      << "ended with no key pressed: the report was gone before it could be read";
  int status = -1;
  for (int attempt = 0; attempt < 40 && status == -1; ++attempt) {
    run.send("x");  // keys pressed during the pause before the key wait do not count
    status = run.waitExit(std::chrono::milliseconds(250));
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  EXPECT_EQ(image(), sampleImage());
}

}  // namespace
