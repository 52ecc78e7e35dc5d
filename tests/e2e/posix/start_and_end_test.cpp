// The built tool's start and end: the standard descriptors it is given, the exit status of each
// kind of end, a key wait's one byte, NO87, and an address space too small to run in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/posix/e2e_support.h"

namespace tindre::testing::e2e {
namespace {

using StartAndEndTest = ToolRunTest;

// The input up to the key wait after the record.
std::string upToTheRecord() {
  return "image.rom\r" + std::to_string(creature) + "\r";
}

// The input that answers every question; each key wait takes one byte.
std::string wholeSession() {
  std::string input = upToTheRecord() + "k";
  for (int k = 0; k < 8; ++k) input += valueFor(k) + "\rk";
  return input;
}

constexpr std::string_view reportStart = " in module TINDRE   at address ";

TEST_F(StartAndEndTest, ExitStatusSaysHowTheRunEnded) {
  struct Case {
    std::string what;
    std::string input;
    int status;
    std::string lastWords;  // what the transcript ends with
  };
  const std::vector<Case> cases{
      {"the normal end after the closing line", wholeSession(), 0,
       "you have used tindrel gold v2.10\r\n"},
      {"the end of the input at a key wait", upToTheRecord(), 0, "10\r\n"},
      {"the break in a typed line", upToTheRecord() + "k12\x03", 0, "12*Break*"},
      {"a fatal error", upToTheRecord() + "k256\r", 1, "Illegal function call"},
      {"the end of the input inside a line", upToTheRecord() + "k12", 1, "Input past end of file"},
      {"a refused file name", "bad|name\r", 1, "Bad file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeImage(sampleImage());
    const Outcome outcome = runRedirected(c.input);
    EXPECT_TRUE(outcome.exitedWith(c.status)) << outcome.status;
    if (c.status == 1) {
      const auto report = outcome.transcript.rfind("\r\n" + c.lastWords + std::string(reportStart));
      ASSERT_NE(report, std::string::npos) << outcome.transcript;
    } else {
      EXPECT_TRUE(outcome.transcript.ends_with(c.lastWords)) << outcome.transcript;
    }
  }
}

TEST_F(StartAndEndTest, AClosedStandardDescriptorNeverBecomesTheImage) {
  struct Case {
    std::string what;
    std::vector<int> closed;
    std::string input;
    int status;
  };
  const std::vector<Case> cases{
      {"output closed", {1}, upToTheRecord(), 0},
      {"error output closed", {2}, upToTheRecord(), 0},
      {"output and error output closed", {1, 2}, upToTheRecord(), 0},
      // With its input closed the tool reads an empty one: the first line ends at once.
      {"input closed", {0}, "", 1},
      {"all three closed", {0, 1, 2}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeImage(sampleImage());
    const Outcome outcome = runRedirected(c.input, [&c] {
      for (const int fd : c.closed) ::close(fd);
      return true;
    });
    EXPECT_TRUE(outcome.exitedWith(c.status)) << outcome.status;
    EXPECT_EQ(image(), sampleImage()) << "the transcript went into the image";
    EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"});
  }
}

TEST_F(StartAndEndTest, AKeyWaitTakesOneByteEven254AndALineTakes254AsACharacter) {
  writeImage(sampleImage());
  // 254 answers the key wait after the record alone, so "10" is the first value; in the second
  // value's line it is a character, which makes no number: the line is asked again.
  const std::string input = upToTheRecord() + "\xFE" + "10\r\xFE" + "\xFE" + "5\r7\r";
  const Outcome outcome = runRedirected(input);
  EXPECT_TRUE(outcome.exitedWith(0)) << outcome.status;
  std::string expected = sampleImage();
  expected[recordOffset + 0] = 10;
  expected[recordOffset + 1] = 7;
  EXPECT_EQ(image(), expected);
  const std::string secondValue =
      std::string(valuePrompts[1]) + "\r\n\xFE" + "5\r\n\r\nRedo from start\r\n7\r\n";
  EXPECT_NE(outcome.transcript.find(secondValue), std::string::npos) << outcome.transcript;
}

TEST_F(StartAndEndTest, No87IsEchoedLessItsLeadingBlanksBeforeAnythingElse) {
  struct Case {
    const char* value;  // null: unset
    std::string echo;
  };
  const std::vector<Case> cases{
      {"  on the box", "on the box\r\n"}, {"x", "x\r\n"}, {"   ", ""}, {"", ""}, {nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? std::string("'") + c.value + "'" : "unset");
    writeImage(sampleImage());
    std::vector<std::string> environment;
    if (c.value) environment.push_back(std::string("NO87=") + c.value);
    const Outcome outcome = runRedirected(upToTheRecord(), nullptr, environment);
    EXPECT_TRUE(outcome.exitedWith(0)) << outcome.status;
    EXPECT_EQ(outcome.transcript.substr(0, c.echo.size() + 22), c.echo + "Tindari Pallete Editor")
        << outcome.transcript;
  }
}

// An address space just too small, and a little larger, for the tool to start in: it fails
// low-level with its report and 255, or reports error 7, or runs the whole session; never killed
// by a signal.
// Below the first of those limits the dynamic loader fails before any of the tool runs (127).
TEST_F(StartAndEndTest, TooLittleAddressSpaceIsTheLowLevelFailureNeverAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves far more address space than any limit here";
#endif
  const std::string lowLevelReport = "\r\nrun-time error Out of memory\r\n";
  int lowLevel = 0, whole = 0;
  for (rlim_t kib = 2048; kib <= 16384 && whole < 3; kib += 16) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    writeImage(sampleImage());
    const Outcome outcome = runRedirected(wholeSession(), [kib] {
      const int quiet = ::open("/dev/null", O_WRONLY);  // the loader's complaints
      const rlimit space{kib * 1024, kib * 1024};
      return quiet >= 0 && ::dup2(quiet, 2) == 2 && ::setrlimit(RLIMIT_AS, &space) == 0;
    });
    ASSERT_TRUE(WIFEXITED(outcome.status)) << "ended by signal " << WTERMSIG(outcome.status);
    const int status = WEXITSTATUS(outcome.status);
    if (status == 127) {
      ASSERT_EQ(whole + lowLevel, 0) << "the loader failed above a limit the tool ran in";
      continue;
    }
    if (status == 255) {
      ++lowLevel;
      EXPECT_EQ(outcome.transcript, lowLevelReport);
      EXPECT_EQ(image(), sampleImage());
      continue;
    }
    if (status == 1) {  // memory ran out later: error 7, reported as any other
      EXPECT_NE(outcome.transcript.find("\r\nOut of memory" + std::string(reportStart)),
                std::string::npos)
          << outcome.transcript;
      continue;
    }
    ASSERT_EQ(status, 0) << outcome.transcript;
    ++whole;
    EXPECT_TRUE(outcome.transcript.ends_with("you have used tindrel gold v2.10\r\n"));
    EXPECT_EQ(image(), imageWith(sampleImage(), 8));
  }
  EXPECT_GT(lowLevel, 0) << "no limit let the tool start but not run";
  EXPECT_GT(whole, 0) << "no limit up to 16 MiB let the tool run";
}

}  // namespace
}  // namespace tindre::testing::e2e
