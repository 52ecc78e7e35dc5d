// The built tool reaching the file the user meant: from deep or oddly spelled working
// directories, and a device that would keep a read waiting for ever.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "e2e_support.h"

namespace tindre::testing::e2e {
namespace {

class FileNamesTest : public ToolRunTest {
 protected:
  // The input that writes every value of the record.
  static std::string wholeSession() {
    std::string input = "image.rom\r" + std::to_string(creature) + "\rk";
    for (int k = 0; k < 8; ++k) input += valueFor(k) + "\rk";
    return input;
  }
  // Runs the whole session from a directory below `work`.
  Outcome runIn(const fs::path& directory) const {
    const std::string where = directory.string();
    return runRedirected(wholeSession(), [where] { return ::chdir(where.c_str()) == 0; });
  }
};

TEST_F(FileNamesTest, AWorkingDirectoryOf300CharactersReachesItsOwnFile) {
  fs::path deep = work;
  for (char c : {'a', 'b', 'c'}) deep /= std::string(100, c);
  fs::create_directories(deep);
  ASSERT_GE(deep.string().size(), 300u);
  std::ofstream(deep / "image.rom", std::ios::binary) << sampleImage();

  const Outcome outcome = runIn(deep);
  EXPECT_TRUE(outcome.exitedWith(0)) << outcome.status;
  EXPECT_EQ(outcome.transcript.find("Bad file name"), std::string::npos) << outcome.transcript;
  EXPECT_EQ(slurp(deep / "image.rom"), imageWith(sampleImage(), 8));
}

TEST_F(FileNamesTest, ABackslashInTheWorkingDirectorysNameIsPartOfThatName) {
  const fs::path odd = work / "x\\y";
  fs::create_directories(odd);
  fs::create_directories(work / "x" / "y");  // where a split at the backslash would land
  std::ofstream(odd / "image.rom", std::ios::binary) << sampleImage();
  std::ofstream(work / "x" / "y" / "image.rom", std::ios::binary) << sampleImage();

  const Outcome outcome = runIn(odd);
  EXPECT_TRUE(outcome.exitedWith(0)) << outcome.status;
  EXPECT_EQ(slurp(odd / "image.rom"), imageWith(sampleImage(), 8));
  EXPECT_EQ(slurp(work / "x" / "y" / "image.rom"), sampleImage());
}

TEST_F(FileNamesTest, ADeviceReadThatWaitsEndsWithTheBreakKey) {
  auto tool = startInTerminal();
  ASSERT_TRUE(tool->waitForText("file name?:"));
  tool->send("\\dev\\ptmx\r");  // a terminal master whose other side nobody opens
  ASSERT_TRUE(tool->waitForText("tind:"));
  tool->send("1\r");
  ASSERT_TRUE(tool->waitForText("tind:1"));
  tool->send("\x03");
  ASSERT_TRUE(tool->waitForText("Hit any key to return to system"));
  EXPECT_NE(rowShowing(tool->screen(), "*Break*"), 0) << tool->screen().rowText(5);
  // The key wait after a break: keys sent during its short pause are dropped, so keep sending.
  int status = -1;
  for (int attempt = 0; attempt < 40 && status == -1; ++attempt) {
    tool->send("x");
    status = tool->waitExit(std::chrono::milliseconds(250));
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(tool->screen().altScreen());
  EXPECT_TRUE(fs::is_empty(work));
}

// With standard input redirected, its bytes are the keys: the break byte ends the device's wait as
// *Break*, the input's end as Input past end of file; other bytes are dropped, as keys are there.
TEST_F(FileNamesTest, ADeviceReadThatWaitsEndsWithARedirectedInputsBreakOrEnd) {
  struct Case {
    std::string input;
    int exitCode;
    std::string ending;
  };
  const Case cases[] = {
      {"\\dev\\ptmx\r1\rab\x03", 0, "*Break*"},
      {"\\dev\\ptmx\r1\rab", 1, "Input past end of file in module TINDRE"},
  };
  for (const Case& c : cases) {
    // A wait that never ends is cut short, and fails the case, instead of holding the suite.
    const Outcome outcome = runRedirected(c.input, [] {
      ::alarm(20);
      return true;
    });
    EXPECT_EQ(outcome.exitCode(), c.exitCode) << c.ending << ": " << outcome.transcript;
    EXPECT_NE(outcome.transcript.find("tind:1\r\n"), std::string::npos) << outcome.transcript;
    EXPECT_NE(outcome.transcript.find(c.ending), std::string::npos) << outcome.transcript;
  }
  EXPECT_TRUE(fs::is_empty(work));
}

}  // namespace
}  // namespace tindre::testing::e2e
