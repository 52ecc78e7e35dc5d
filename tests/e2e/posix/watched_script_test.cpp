// A script feeds the built tool's standard input through a pipe while the user watches the
// display on a pseudo-terminal: every screen shows before the script sends its next byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "e2e_support.h"
#include "platform/posix/terminal_display.h"

namespace tindre::testing::e2e {
namespace {

class WatchedScriptTest : public ToolRunTest {
 protected:
  void SetUp() override {
    ToolRunTest::SetUp();
    writeImage(sampleImage());
    ASSERT_EQ(::pipe2(script, O_CLOEXEC), 0);
  }
  void TearDown() override {
    endScript();
    ToolRunTest::TearDown();
  }

  std::unique_ptr<PtyProcess> start(int rows = 30, int columns = 80) {
    PtyOptions options;
    options.workingDirectory = work;
    options.rows = rows;
    options.columns = columns;
    options.standardInput = script[0];
    auto tool = std::make_unique<PtyProcess>(std::vector<std::string>{TINDRE_BINARY}, options);
    ::close(std::exchange(script[0], -1));
    return tool;
  }

  void feed(std::string_view bytes) {
    ASSERT_EQ(::write(script[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void endScript() {
    for (int& fd : script) {
      if (fd >= 0) ::close(std::exchange(fd, -1));
    }
  }

  // The script sends the bytes only once the row shows what the last ones caused.
  void feedAndWait(PtyProcess& tool, std::string_view bytes, int row, std::string_view text) {
    feed(bytes);
    ASSERT_TRUE(tool.waitFor([&](const VtermScreen& s) { return s.rowText(row) == text; }))
        << "row " << row << " shows '" << tool.screen().rowText(row) << "', not '" << text << "'";
  }

  int script[2] = {-1, -1};
};

TEST_F(WatchedScriptTest, EachScreenShowsBeforeTheNextByteWithTheEntryCursorWhereTypingGoes) {
  auto tool = start();
  // The prompt and its entry cursor may reach the terminal in two writes; both must come before
  // the first byte is sent.
  ASSERT_TRUE(tool->waitFor([](const VtermScreen& s) {
    return s.rowText(3) == "file name?:" && s.cursorVisible();
  })) << "the prompt or its cursor waits for the first byte unseen";
  const VtermScreen& screen = tool->screen();
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorColumn(), 12);
  EXPECT_EQ(screen.cursorShape(), 1) << "a block in overwrite mode";

  feedAndWait(*tool, "image.rom\r", 4, "tind:");
  ASSERT_TRUE(tool->waitFor([](const VtermScreen& s) { return s.cursorVisible(); }));
  EXPECT_EQ(screen.cursorColumn(), 6);
  feedAndWait(*tool, std::to_string(creature) + "\r", 6, shinyRow);
  EXPECT_EQ(screen.rowText(4), normalRow);
  EXPECT_FALSE(screen.cursorVisible()) << "a key wait shows no cursor";
  feedAndWait(*tool, " ", 7, valuePrompts[0]);
  feedAndWait(*tool, "7\r", 10, "done.");
  EXPECT_EQ(screen.rowText(8), "7");
  EXPECT_EQ(static_cast<unsigned char>(image()[recordOffset]), 7);

  // The end of the script at a key wait is the normal end.
  endScript();
  const int status = tool->waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(screen.altScreen());
}

TEST_F(WatchedScriptTest, ATerminalThatStartsSmallShowsTheGridOnceEnlarged) {
  auto tool = start(24, 80);
  const std::string notice = platform::posix::TerminalDisplay::tooSmallNotice();
  ASSERT_TRUE(tool->waitForText(notice));
  tool->resize(30, 80);
  ASSERT_TRUE(tool->waitFor([](const VtermScreen& s) { return s.rowText(3) == "file name?:"; }))
      << "row 1 shows '" << tool->screen().rowText(1) << "'";
  EXPECT_EQ(tool->screen().rowText(1), "Tindari Pallete Editor");
  feedAndWait(*tool, "image.rom\r", 4, "tind:");
}

}  // namespace
}  // namespace tindre::testing::e2e
