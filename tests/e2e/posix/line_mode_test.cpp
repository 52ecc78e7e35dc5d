// The built tool on a pseudo-terminal that cannot address the cursor: a whole session in lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/posix/e2e_support.h"

namespace tindre::testing::e2e {
namespace {

// The bytes as the terminal's output processing passes them on: with ONLCR each line feed goes
// out as CR LF, so the CR before it comes out twice.
std::string asSent(const std::string& written, const termios& settings) {
  if ((settings.c_oflag & OPOST) == 0 || (settings.c_oflag & ONLCR) == 0) return written;
  std::string sent;
  for (const char byte : written) {
    if (byte == '\n') sent += '\r';
    sent += byte;
  }
  return sent;
}

bool hasEscape(const std::string& bytes) {
  return bytes.find('\x1b') != std::string::npos;
}

class LineModeTest : public ToolRunTest {
 protected:
  // The tool on a terminal whose TERM is the one given, or none at all (nothing naming the
  // terminal either).
  std::unique_ptr<PtyProcess> start(const std::optional<std::string>& term,
                                    const std::vector<std::string>& arguments = {"--quiet"}) {
    PtyOptions options;
    options.workingDirectory = work;
    options.environment.clear();
    if (term) options.environment.emplace_back("TERM", *term);
    // Whatever the tests were started from is not passed on; a TERM given is set after this.
    for (const char* name : {"TERM", "COLORTERM", "TERM_PROGRAM", "VTE_VERSION", "XTERM_VERSION",
                             "KONSOLE_VERSION", "WT_SESSION", "KITTY_WINDOW_ID"})
      options.removed.emplace_back(name);
    std::vector<std::string> argv{toolPath().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<PtyProcess>(argv, options);
  }

  // Types the bytes, then waits until everything the tool wrote ends with the text.
  static void typeUntil(PtyProcess& tool, const std::string& bytes, const std::string& ending) {
    tool.send(bytes);
    const std::string sent = asSent(ending, tool.initialTermios());
    ASSERT_TRUE(tool.waitFor([&](const VtermScreen&) { return tool.transcript().ends_with(sent); }))
        << "the tool wrote " << ::testing::PrintToString(tool.transcript()) << ", not ending "
        << ::testing::PrintToString(sent);
  }
};

TEST_F(LineModeTest, ADumbTerminalCompletesAWholeSessionInLinesWithExactBytes) {
  writeImage(sampleImage());
  auto tool = start("dumb");
  std::string expected = "Tindari Pallete Editor\r\nby Jx-vorlund\r\nfile name?:";
  ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "", expected));
  EXPECT_EQ(tool->termiosNow().c_lflag & (ICANON | ECHO), 0u) << "keys are read raw";

  // A slip mended with Backspace: the echo shows it as typed.
  expected += "image.rpx";
  ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "image.rpx", expected));
  expected += "\b \b\b \b";
  ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "\x7f\x7f", expected));
  expected += "om\r\ntind:";
  ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "om\r", expected));
  expected += "2\r\nnormal\r\n8E\r\n41\r\nD3\r\n25\r\nshiny\r\n0\r\nA\r\nFF\r\n10\r\n";
  ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "2\r", expected));
  for (int k = 0; k < 8; ++k) {
    expected += std::string(valuePrompts[k]) + "\r\n";
    ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, " ", expected));
    expected += valueFor(k) + "\r\n\r\ndone.\r\n";
    ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, valueFor(k) + "\r", expected));
  }
  expected += "you have used tindrel gold v2.10\r\n";
  tool->send(" ");
  const int status = tool->waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(tool->transcript(), asSent(expected, tool->initialTermios()));
  EXPECT_TRUE(sameTermios(tool->termiosNow(), tool->initialTermios()));
  EXPECT_EQ(image(), imageWith(sampleImage(), 8));
}

// The terminal gets what a redirected run writes to its file, byte for byte, when nothing typed
// is mended; what the user sees is the same lines, each after the other.
TEST_F(LineModeTest, WithoutEditsTheTerminalGetsTheRedirectedTranscript) {
  writeImage(sampleImage());
  std::string input = "image.rom\r2\rk";
  for (int k = 0; k < 8; ++k) input += valueFor(k) + "\rk";
  const Outcome redirected = runRedirected(input);
  ASSERT_TRUE(redirected.exitedWith(0));
  writeImage(sampleImage());

  auto tool = start("dumb");
  ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "", "file name?:"));
  ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "image.rom\r", "tind:"));
  ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "2\r", "10\r\n"));
  for (int k = 0; k < 8; ++k) {
    ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, " ", ")\r\n"));
    ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, valueFor(k) + "\r", "done.\r\n"));
  }
  tool->send(" ");
  ASSERT_TRUE(WIFEXITED(tool->waitExit()));
  EXPECT_EQ(tool->transcript(), asSent(redirected.transcript, tool->initialTermios()));
  const VtermScreen& screen = tool->screen();
  EXPECT_FALSE(screen.altScreen());
  EXPECT_EQ(screen.rowText(screen.cursorRow() - 1), "you have used tindrel gold v2.10");
}

// No TERM, or an empty one, names no terminal; with nothing else naming one, nothing is known to
// move its cursor.
TEST_F(LineModeTest, NoTermIsLineModeToo) {
  for (const std::optional<std::string>& term :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(term ? "TERM empty" : "no TERM");
    auto tool = start(term);
    ASSERT_NO_FATAL_FAILURE(
        typeUntil(*tool, "", "Tindari Pallete Editor\r\nby Jx-vorlund\r\nfile name?:"));
    EXPECT_FALSE(hasEscape(tool->transcript()));
    tool->send("\x03");
    const int status = tool->waitExit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// An error or the break ends without the key wait: nothing is taken away from the terminal, so
// the report stays to be read; the terminal's settings come back.
TEST_F(LineModeTest, TheBreakAndAFatalErrorEndAtOnceWithTheTerminalGivenBack) {
  writeImage(sampleImage());
  {
    auto tool = start("dumb");
    ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "", "file name?:"));
    ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "new.rom\x1b[D", "new.rom\b"));
    tool->send("\x03");
    const int status = tool->waitExit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(tool->transcript().ends_with("file name?:new.rom\bm*Break*"))
        << ::testing::PrintToString(tool->transcript());
    EXPECT_TRUE(sameTermios(tool->termiosNow(), tool->initialTermios()));
    EXPECT_FALSE(fs::exists(work / "new.rom"));
  }
  {
    auto tool = start("dumb");
    ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "", "file name?:"));
    ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "image.rom\r", "tind:"));
    ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "2\r", "10\r\n"));
    ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, " ", ")\r\n"));
    tool->send("255.5\r");
    const int status = tool->waitExit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string sent = tool->transcript();
    EXPECT_NE(
        sent.find(asSent("255.5\r\n\r\n\r\nIllegal function call in module TINDRE   at address ",
                         tool->initialTermios())),
        std::string::npos)
        << ::testing::PrintToString(sent);
    EXPECT_EQ(sent.find("Hit any key"), std::string::npos);
    EXPECT_FALSE(hasEscape(sent));
    EXPECT_TRUE(sameTermios(tool->termiosNow(), tool->initialTermios()));
    EXPECT_EQ(image(), sampleImage());
  }
}

// A stop gives the terminal back and the shell writes its lines; once continued, the prompt and
// the line as typed so far are written again, so that typing goes on where it can be seen.
TEST_F(LineModeTest, AfterAStopAndContinueThePromptAndTheTypedLineAreShownAgain) {
  writeImage(sampleImage());
  auto tool = start("dumb");
  ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "", "file name?:"));
  ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "ima", "file name?:ima"));
  // The tool's own session has no shell to stop it for: the stop is dropped at once, as from an
  // orphaned group, and the terminal taken again.
  ASSERT_EQ(::kill(tool->pid(), SIGTSTP), 0);
  ASSERT_TRUE(tool->waitFor([&](const VtermScreen&) {
    return tool->transcript().ends_with("\rfile name?:ima");
  })) << ::testing::PrintToString(tool->transcript());
  ASSERT_NO_FATAL_FAILURE(typeUntil(*tool, "ge.rom\r", "tind:"));
  EXPECT_FALSE(hasEscape(tool->transcript()));
}

// A terminal that can address the cursor keeps the grid: line mode is only for those that cannot.
TEST_F(LineModeTest, AnAddressingTerminalStillGetsTheGrid) {
  auto tool = start("vt100");
  ASSERT_TRUE(tool->waitForText("file name?:"));
  EXPECT_EQ(tool->screen().rowText(1), "Tindari Pallete Editor");
  EXPECT_EQ(tool->screen().cursorRow(), 3) << "the cursor is addressed";
  EXPECT_TRUE(hasEscape(tool->transcript()));
}

}  // namespace
}  // namespace tindre::testing::e2e
