// The summary line when a signal ends the tool: written on standard error once the terminal is
// given back, with the bytes in the file at that moment and the signal's name, and the tool still
// ends by that signal. Nothing before the record was shown, nothing with --quiet, nothing for a
// stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;
using tindre::testing::PtyProcess;
using tindre::testing::VtermScreen;

constexpr auto npos = std::string::npos;
// The reset that gives the display back leaves the alternate screen and ends by showing the cursor.
constexpr std::string_view mainScreen = "\x1b[?1049l";
constexpr std::string_view cursorShown = "\x1b[?25h";

const std::string lead =
    "tindre: image.rom creature 2 at 0xAD4D: " + hexOf(originalRecord) + " -> ";

int rowsShowing(const VtermScreen& screen, std::string_view text) {
  int count = 0;
  for (int row = 1; row <= screen.rows(); ++row) count += screen.rowText(row) == text ? 1 : 0;
  return count;
}

// Confirms 20 and 21 at the first two prompts and stays at the key wait after the second "done.".
void writeTwoBytes(PtyProcess& tool) {
  ASSERT_TRUE(tool.waitForText(normalRow));
  tool.send(" ");
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(tool.waitForText(valuePrompts[k]));
    tool.send(valueFor(k) + "\r");
    ASSERT_TRUE(tool.waitFor([k](const VtermScreen& s) {
      return rowsShowing(s, "done.") == k + 1;
    })) << "no \"done.\" after value "
        << k;
    if (k == 0) tool.send(" ");
  }
}

// What the tool wrote after it last gave the display back.
std::string afterTheReset(const PtyProcess& tool) {
  const std::string& transcript = tool.transcript();
  const auto reset = transcript.rfind(mainScreen);
  const auto resetEnd = reset == npos ? npos : transcript.find(cursorShown, reset);
  if (resetEnd == npos) return "(display never given back)";
  return transcript.substr(resetEnd + cursorShown.size());
}

void expectEndedBy(PtyProcess& tool, int signalNumber) {
  const int status = tool.waitExit();
  ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
  EXPECT_EQ(WTERMSIG(status), signalNumber);
  EXPECT_FALSE(tool.screen().altScreen());
  EXPECT_TRUE(tindre::testing::sameTermios(tool.termiosNow(), tool.initialTermios()));
}

class SignalSummaryTest : public CliRunTest {
 protected:
  // The tool on a terminal of its own with these arguments; a crash leaves no core behind.
  std::unique_ptr<PtyProcess> startTool(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{toolPath().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    tindre::testing::PtyOptions options;
    options.workingDirectory = work;
    return std::make_unique<PtyProcess>(
        [argv] {
          const rlimit noCore{0, 0};
          ::setrlimit(RLIMIT_CORE, &noCore);
          ::unsetenv("NO87");  // its echo would come before the grid
          std::vector<char*> pointers;
          for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
          pointers.push_back(nullptr);
          ::execv(pointers[0], pointers.data());
          return 121;
        },
        options);
  }
};

TEST_F(SignalSummaryTest, NamesTheBytesInTheFileAndTheSignal) {
  struct Case {
    int signalNumber;
    std::vector<std::string> arguments;
    std::string shown;  // after the display was given back
  };
  const std::string twoWritten = lead + "14 15 D3 25 00 0A FF 10 (2 of 8 written; ended by ";
  const std::vector<Case> cases{
      {SIGTERM, {"image.rom", "2"}, twoWritten + "SIGTERM)\r\n"},
      {SIGHUP, {"image.rom", "2"}, twoWritten + "SIGHUP)\r\n"},
      {SIGSEGV, {"image.rom", "2"}, twoWritten + "SIGSEGV)\r\n"},
      {SIGRTMIN + 2, {"image.rom", "2"}, twoWritten + "SIGRTMIN+2)\r\n"},
      {SIGTERM,
       {"--backup", "image.rom", "2"},
       lead +
           "14 15 D3 25 00 0A FF 10 (2 of 8 written; backup image.rom.bak; ended by SIGTERM)\r\n"},
      {SIGTERM, {"-q", "image.rom", "2"}, ""},
      {SIGSEGV, {"--quiet", "image.rom", "2"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "signal " << c.signalNumber << ", " << ::testing::PrintToString(c.arguments));
    emptyWork();
    writeImage(sampleImage());
    auto tool = startTool(c.arguments);
    writeTwoBytes(*tool);
    ASSERT_EQ(::kill(tool->pid(), c.signalNumber), 0);
    expectEndedBy(*tool, c.signalNumber);
    EXPECT_EQ(afterTheReset(*tool), c.shown);
    EXPECT_EQ(image(), imageWith(sampleImage(), 2));
  }
}

TEST_F(SignalSummaryTest, NothingBeforeTheRecordWasShown) {
  writeImage(sampleImage());
  auto tool = startTool({"image.rom"});
  ASSERT_TRUE(tool->waitForText("tind:"));
  ASSERT_EQ(::kill(tool->pid(), SIGTERM), 0);
  expectEndedBy(*tool, SIGTERM);
  EXPECT_EQ(afterTheReset(*tool), "");
}

// A stop the kernel drops gives the terminal back and takes it again: the run goes on, so the
// line waits for the signal that ends it, and comes once.
TEST_F(SignalSummaryTest, AStopSaysNothing) {
  writeImage(sampleImage());
  auto tool = startTool({"image.rom", "2"});
  writeTwoBytes(*tool);
  const std::size_t before = tool->transcript().size();
  ASSERT_EQ(::kill(tool->pid(), SIGTSTP), 0);
  ASSERT_TRUE(tool->waitFor([&](const VtermScreen&) {
    return tool->transcript().find("\x1b[?1049h", before) != std::string::npos;
  })) << "the terminal was not taken again";
  ASSERT_EQ(::kill(tool->pid(), SIGTERM), 0);
  expectEndedBy(*tool, SIGTERM);
  const std::string& transcript = tool->transcript();
  EXPECT_EQ(transcript.find("tindre:"), transcript.rfind("tindre:"));
  EXPECT_EQ(afterTheReset(*tool),
            lead + "14 15 D3 25 00 0A FF 10 (2 of 8 written; ended by SIGTERM)\r\n");
}

// Standard input and output redirected, no terminal at all: the line still comes, on standard
// error, and the normal end's own summary never comes twice.
TEST_F(SignalSummaryTest, ARunWithoutATerminal) {
  writeImage(sampleImage());
  // The input stops inside the third value, so the tool waits there until the signal.
  int feed[2];
  ASSERT_EQ(::pipe(feed), 0);
  const std::string typed = valueKeys(2) + "2";
  ASSERT_EQ(::write(feed[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  // Made before the fork: a copy made in the child would outlive the test.
  const std::string program = toolPath().string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(feed[1]);
    ::dup2(feed[0], 0);
    const int err = ::open((root / "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out = ::open((root / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || out < 0 || ::chdir(work.c_str()) != 0 || ::setsid() < 0) ::_exit(120);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execl(program.c_str(), "tindre", "image.rom", "2", static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ::close(feed[0]);
  // The third prompt is in the transcript once the tool reads the third value: standard output
  // is flushed before each read.
  for (int tries = 0; tries < 1000 && slurp(root / "output").find(valuePrompts[2]) == npos; ++tries)
    ::usleep(10000);
  ASSERT_NE(slurp(root / "output").find(valuePrompts[2]), npos);
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  int status = -1;
  ::waitpid(child, &status, 0);
  ::close(feed[1]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(slurp(root / "errors"),
            lead + "14 15 D3 25 00 0A FF 10 (2 of 8 written; ended by SIGTERM)\n");
  EXPECT_EQ(image(), imageWith(sampleImage(), 2));
}

// With SIGHUP ignored (nohup), a terminal that goes away ends the run as at the end of the input,
// not by the signal: exit status 1, and the summary says the terminal closed.
TEST_F(SignalSummaryTest, AHangUpWithSighupIgnoredEndsAsTheTerminalClosed) {
  writeImage(sampleImage());
  // Made before the fork: a copy made in the child would outlive the test.
  const std::string program = toolPath().string();
  const std::string errors = (root / "errors").string();
  tindre::testing::PtyOptions options;
  options.workingDirectory = work;
  PtyProcess tool(
      [&program, &errors] {
        ::signal(SIGHUP, SIG_IGN);
        ::unsetenv("NO87");
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, 2) < 0) return 120;
        ::execl(program.c_str(), "tindre", "image.rom", "2", static_cast<char*>(nullptr));
        return 121;
      },
      options);
  writeTwoBytes(tool);
  tool.closeMaster();
  const int status = tool.waitExit();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(slurp(root / "errors"),
            lead + "14 15 D3 25 00 0A FF 10 (2 of 8 written; terminal closed)\n" +
                "undo: tindre --set image.rom 2 0x8E 0x41 0xD3 0x25 0x00 0x0A 0xFF 0x10\n");
  EXPECT_EQ(image(), imageWith(sampleImage(), 2));
}

}  // namespace
