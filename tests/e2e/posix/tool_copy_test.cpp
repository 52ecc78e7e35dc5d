// The copy of the tool that runs as uid 65534: the build folder may lie where that user cannot
// enter, so a run that leaves root must not depend on it.
#include <unistd.h>

#include "e2e/posix/e2e_support.h"

namespace tindre::testing::e2e {
namespace {

using ToolCopyTest = ToolRunTest;

TEST_F(ToolCopyTest, RootRunsACopyOutsideTheBuildFolderThatUid65534CanEnterAndRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "not root: the tool runs where it was built";
  if (const auto why = whyNoUnprivilegedRun()) GTEST_SKIP() << *why;
  const fs::path built = fs::canonical(TINDRE_BINARY);
  const fs::path copy = fs::canonical(toolPath());
  EXPECT_NE(copy.parent_path(), built.parent_path());
  EXPECT_FALSE(whyNobodyCannotWorkIn(copy.parent_path())) << copy;
  EXPECT_EQ(slurp(copy), slurp(built)) << "the copy is the binary that was built";

  // The input ends at the first prompt: "Input past end of file", exit 1, once the copy runs.
  const Outcome outcome = runRedirected("", dropRoot);
  EXPECT_TRUE(outcome.exitedWith(1)) << outcome.status << " (121: the copy could not be run)";
  EXPECT_NE(outcome.transcript.find("file name?:"), std::string::npos) << outcome.transcript;
}

}  // namespace
}  // namespace tindre::testing::e2e
