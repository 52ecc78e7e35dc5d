// The built tool when the machine fails it: a full disk, a file it may not write, signals, a
// terminal that goes away, input that ends early. Every write goes to the file at once, so what
// the file holds afterwards is exactly the values confirmed with "done.".
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "e2e/posix/cli_run.h"

namespace tindre::testing::e2e {
namespace {

constexpr std::string_view reportStart = " in module TINDRE   at address ";

// The input that answers every question of a redirected run; each key wait takes one byte.
std::string wholeSession() {
  std::string input = "image.rom\r" + std::to_string(creature) + "\rk";
  for (int k = 0; k < 8; ++k) input += valueFor(k) + "\rk";
  return input;
}

// The fatal report of `message` right after the entry line of value k and its empty line, as the
// last thing written.
void expectReportAfterValue(const Outcome& outcome, int k, std::string_view message) {
  const std::string expected =
      valueFor(k) + "\r\n\r\n\r\n" + std::string(message) + std::string(reportStart);
  const auto at = outcome.transcript.find(expected);
  ASSERT_NE(at, std::string::npos) << outcome.transcript;
  constexpr std::size_t addressAndNewLine = std::string_view("1234:ABCD\r\n").size();
  EXPECT_EQ(outcome.transcript.size(), at + expected.size() + addressAndNewLine)
      << "the report ends the transcript: " << outcome.transcript;
}

using FaultTest = ToolRunTest;

TEST_F(FaultTest, FullDiskDuringTheWritesEndsWithDiskFullAndKeepsTheEarlierBytes) {
  // The file ends right before the record, so every write lengthens it; the limit lets the
  // writes before byte k through and stops byte k.
  for (const int k : {0, 3, 7}) {
    SCOPED_TRACE("byte " + std::to_string(k) + " cannot be written");
    const std::string before = sampleImage().substr(0, recordOffset);
    writeImage(before);
    const rlim_t limit = recordOffset + k;
    Outcome outcome;
    outcome.status = runWithFiles(
        {}, wholeSession(),
        [limit] {
          // SIGXFSZ keeps its default action here: the tool itself must turn the limit into a
          // failed write rather than be killed by it.
          ::signal(SIGXFSZ, SIG_DFL);
          const rlimit fileSize{limit, limit};
          return ::setrlimit(RLIMIT_FSIZE, &fileSize) == 0;
        },
        {}, true);
    outcome.transcript = slurp(root / "output");
    EXPECT_TRUE(outcome.exitedWith(1)) << outcome.status;
    expectReportAfterValue(outcome, k, "Disk full");
    // The summary counts the bytes that were written and shows only those as the file's: where
    // the file ends the record reads as zeros.
    std::array<unsigned char, 8> now{};
    for (int j = 0; j < k; ++j)
      now[static_cast<std::size_t>(j)] = static_cast<unsigned char>(20 + j);
    const std::string errors = slurp(root / "errors");
    EXPECT_NE(errors.find("-> " + hexOf(now) + " (" + std::to_string(k) + " of 8 written"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Disk full"), std::string::npos) << errors;
    std::string expected = before;
    for (int j = 0; j < k; ++j) expected += static_cast<char>(20 + j);
    EXPECT_EQ(image(), expected);
    EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"});
  }
}

TEST_F(FaultTest, ReadOnlyFileShowsTheRecordAndRefusesTheFirstWrite) {
  if (const auto why = whyNoUnprivilegedRun()) GTEST_SKIP() << *why;
  writeImage(sampleImage());
  fs::permissions(work / "image.rom", fs::perms(0444));
  // Root writes through any mode: the tool runs as nobody.
  const Outcome outcome = runRedirected(wholeSession(), dropRoot);
  EXPECT_TRUE(outcome.exitedWith(1)) << outcome.status << " (122: could not leave root)";
  EXPECT_NE(outcome.transcript.find("normal\r\n8E\r\n41\r\nD3\r\n25\r\nshiny\r\n0\r\nA\r\nFF\r\n10"
                                    "\r\n" +
                                    std::string(valuePrompts[0])),
            std::string::npos)
      << outcome.transcript;
  expectReportAfterValue(outcome, 0, "Path/File access error");
  EXPECT_EQ(image(), sampleImage());
}

TEST_F(FaultTest, EndOfInputEndsAKeyWaitNormallyAndALineWithItsError) {
  struct Cut {
    std::string where;
    std::string input;
    bool insideALine;
    int confirmed;
  };
  // Every place the input can end: at the start of each entry, halfway through it, and at each
  // key wait.
  std::vector<Cut> cuts;
  std::string input;
  const auto entry = [&](const std::string& where, const std::string& line, int confirmed) {
    cuts.push_back({where + ", nothing typed", input, true, confirmed});
    cuts.push_back({where + ", half typed", input + line.substr(0, 1), true, confirmed});
    input += line + "\r";
  };
  entry("file name", "image.rom", 0);
  entry("tind:", std::to_string(creature), 0);
  cuts.push_back({"key wait after the record", input, false, 0});
  for (int k = 0; k < 8; ++k) {
    input += "k";
    entry("value " + std::to_string(k), valueFor(k), k);
    cuts.push_back({"key wait after done " + std::to_string(k), input, false, k + 1});
  }

  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.where);
    writeImage(sampleImage());
    const Outcome outcome = runRedirected(cut.input);
    EXPECT_TRUE(outcome.exitedWith(cut.insideALine ? 1 : 0)) << outcome.status;
    const auto report =
        outcome.transcript.find("\r\nInput past end of file" + std::string(reportStart));
    if (cut.insideALine) {
      ASSERT_NE(report, std::string::npos) << outcome.transcript;
      EXPECT_EQ(outcome.transcript.find("\r\n", report + 2) + 2, outcome.transcript.size())
          << "the report ends the transcript";
    } else {
      EXPECT_EQ(outcome.transcript.find(reportStart), std::string::npos) << outcome.transcript;
      EXPECT_TRUE(outcome.transcript.ends_with(cut.confirmed == 0 ? "\r\n10\r\n" : "done.\r\n"))
          << outcome.transcript;
    }
    EXPECT_EQ(image(), imageWith(sampleImage(), cut.confirmed));
    EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"}) << "nothing else is created";
  }
}

// --- In a pseudo-terminal ----------------------------------------------------------------------

// A place where the tool waits: what is typed to get there from the place before, what the screen
// shows once it waits there, and how many values it has written by then.
struct Stop {
  std::string where;
  std::string typed;
  PtyProcess::Predicate reached;
  int confirmed;
};

// Every prompt and key wait of a run, in order. At each value prompt one digit of the value is
// already typed, so a line being edited is seen not to reach the file.
std::vector<Stop> stops() {
  std::vector<Stop> result;
  const auto rowIs = [](int row, std::string text) {
    return [row, text](const VtermScreen& s) { return s.rowText(row) == text; };
  };
  result.push_back({"file name", "", rowIs(3, "file name?:"), 0});
  result.push_back({"tind:", "image.rom\r", rowIs(4, "tind:"), 0});
  result.push_back({"key wait after the record", std::to_string(creature) + "\r",
                    rowIs(6, std::string(shinyRow)), 0});
  for (int k = 0; k < 8; ++k) {
    const std::string digit = valueFor(k).substr(0, 1);
    const std::string prompt(valuePrompts[k]);
    result.push_back({"value " + std::to_string(k), " " + digit,
                      [prompt, digit](const VtermScreen& s) {
                        const int row = rowShowing(s, prompt);
                        return row != 0 && s.rowText(row + 1) == digit;
                      },
                      k});
    const std::string value = valueFor(k);
    result.push_back({"key wait after done " + std::to_string(k), value.substr(1) + "\r",
                      [value](const VtermScreen& s) {
                        const int row = rowShowing(s, value);
                        return row != 0 && s.rowText(row + 2) == "done.";
                      },
                      k + 1});
  }
  return result;
}

// Starts the tool and takes it to stop `last`; false (with a failure noted) when it does not get
// there.
bool driveTo(PtyProcess& tool, const std::vector<Stop>& all, std::size_t last) {
  for (std::size_t i = 0; i <= last; ++i) {
    tool.send(all[i].typed);
    if (!tool.waitFor(all[i].reached)) {
      ADD_FAILURE() << "did not reach " << all[i].where << "; the screen shows:\n"
                    << [&] {
                         std::ostringstream rows;
                         for (int r = 1; r <= 30; ++r) rows << tool.screen().rowText(r) << "\n";
                         return rows.str();
                       }();
      return false;
    }
  }
  return true;
}

std::string signalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGKILL:
      return "SIGKILL";
  }
  return std::to_string(signal);
}

TEST_F(FaultTest, SignalAtEachWaitLeavesTheConfirmedBytesAndGivesTheTerminalBack) {
  const std::vector<Stop> all = stops();
  for (std::size_t at = 0; at < all.size(); ++at) {
    for (const int signal : {SIGTERM, SIGHUP, SIGKILL}) {
      SCOPED_TRACE(signalName(signal) + " at " + all[at].where);
      writeImage(sampleImage());
      auto tool = startInTerminal();
      // A stop missed is missed at every later stop too: one wait's timeout is enough to say so.
      if (!driveTo(*tool, all, at)) return;
      ASSERT_EQ(::kill(tool->pid(), signal), 0);
      const int status = tool->waitExit();
      ASSERT_NE(status, -1) << "still running";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
      EXPECT_EQ(image(), imageWith(sampleImage(), all[at].confirmed));
      if (signal == SIGKILL) continue;  // nothing can give the terminal back then
      EXPECT_FALSE(tool->screen().altScreen());
      EXPECT_TRUE(tool->screen().cursorVisible());
      EXPECT_TRUE(sameTermios(tool->termiosNow(), tool->initialTermios()));
    }
  }
}

// Processor time a process has used, user and system, read from /proc while it can still be read
// (a process that has ended but not been waited for keeps its figures).
std::chrono::milliseconds cpuTimeOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The fields after the command name, which ends at the last ')': state is field 3, utime 14.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long long ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stoll(field);
  }
  return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

TEST_F(FaultTest, TerminalThatGoesAwayEndsTheToolWithoutSpinning) {
  const std::vector<Stop> all = stops();
  for (const std::string where : {"value 2", "key wait after done 1", "file name"}) {
    SCOPED_TRACE(where);
    const auto stop =
        std::find_if(all.begin(), all.end(), [&](const Stop& s) { return s.where == where; });
    ASSERT_NE(stop, all.end());
    writeImage(sampleImage());
    auto tool = startInTerminal();
    if (!driveTo(*tool, all, static_cast<std::size_t>(stop - all.begin()))) return;
    // A pidfd tells when the tool has ended without waiting for it, so its figures stay in /proc.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, tool->pid(), 0));
    tool->closeMaster();
    if (ended >= 0) {
      pollfd ready{ended, POLLIN, 0};
      EXPECT_EQ(::poll(&ready, 1, 10000), 1) << "still running after the hang-up";
      EXPECT_LT(cpuTimeOf(tool->pid()), std::chrono::milliseconds(500))
          << "processor time used in all, the wait for the hang-up included";
      ::close(ended);
    }
    EXPECT_NE(tool->waitExit(), -1) << "still running after the hang-up";
    EXPECT_EQ(image(), imageWith(sampleImage(), stop->confirmed));
  }
}

}  // namespace
}  // namespace tindre::testing::e2e
