// The kitty keyboard protocol on a pseudo-terminal that answers its query as such a terminal
// does: its flag pushed with the grid, Esc read as ESC [ 27 u, and the flag popped on every way
// out. A terminal that answers only the device attributes keeps the keys of today.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <string_view>

#include "e2e/posix/e2e_support.h"

namespace tindre::testing::e2e {
namespace {

using namespace std::literals;

constexpr std::string_view query = "\x1b[?u";
constexpr std::string_view push = "\x1b[>1u";
constexpr std::string_view pop = "\x1b[<u";
constexpr std::string_view mainScreen = "\x1b[?1049l";
constexpr int valueLineRow = 8;

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size()))
    ++n;
  return n;
}

// Each push has its pop, before the main screen comes back (the protocol keeps a stack of flags
// for each screen).
void expectEachPushPopped(std::string_view sent) {
  EXPECT_GE(count(sent, push), 1u);
  EXPECT_EQ(count(sent, push), count(sent, pop));
  for (std::size_t at = sent.find(pop); at != std::string_view::npos; at = sent.find(pop, at + 1))
    EXPECT_EQ(sent.substr(at + pop.size()).find(mainScreen), 0u) << "the pop leaves the grid";
}

class KeyboardProtocolTest : public ToolRunTest {
 protected:
  // Each run starts on the image as it was.
  std::unique_ptr<PtyProcess> start(bool answers, bool late = false) {
    writeImage(sampleImage());
    PtyOptions options;
    options.workingDirectory = work;
    options.answersKeyboardProtocol = answers;
    options.holdsAnswers = late;
    return std::make_unique<PtyProcess>(std::vector<std::string>{toolPath().string()}, options);
  }
};

TEST_F(KeyboardProtocolTest, AnsweredThePushedFlagMakesEscAKeyOfItsOwn) {
  auto tool = start(true);
  toFirstValue(*tool);
  const std::string& sent = tool->transcript();
  ASSERT_LT(sent.find(query), sent.find("\x1b[?1049h")) << "asked before the grid";
  ASSERT_TRUE(tool->waitFor([&](const VtermScreen&) { return sent.find(push) != sent.npos; }));
  EXPECT_GT(sent.find(push), sent.find("\x1b[?1049h")) << "pushed on the grid's screen";
  sendAndWait(*tool, "12", valueLineRow, "12");
  // ESC [ 27 u is Esc at its last byte: the 5 right behind it is typed on the erased line.
  sendAndWait(*tool,
              "\x1b[27u"
              "5",
              valueLineRow, "5");
  // Alt with a letter is refused with the beep, as without the protocol.
  const int bells = tool->screen().bells();
  sendAndWait(*tool,
              "\x1b[97;3u"
              "6",
              valueLineRow, "56");
  EXPECT_EQ(tool->screen().bells(), bells + 1);
  sendAndWait(*tool, "\r", 10, "done.");
  EXPECT_EQ(static_cast<unsigned char>(image()[recordOffset]), 56);
}

// The first screen does not wait for the answers, which nothing on it needs: it stands while
// the terminal has answered nothing, and an answer that comes late, a resize before it, still
// pushes the flag, which then works.
TEST_F(KeyboardProtocolTest, TheFirstScreenComesBeforeTheAnswersAndALateOneStillPushes) {
  auto tool = start(true, true);
  ASSERT_TRUE(tool->waitForText("file name?:"));
  const std::string& sent = tool->transcript();
  EXPECT_EQ(sent.find(push), std::string::npos);
  const std::size_t firstScreen = sent.size();
  tool->resize(30, 100);
  tool->releaseAnswers();
  ASSERT_TRUE(tool->waitFor([&](const VtermScreen&) { return sent.find(push) != sent.npos; }));
  EXPECT_GE(sent.find(push), firstScreen);
  toFirstValue(*tool);
  sendAndWait(*tool, "12", valueLineRow, "12");
  sendAndWait(*tool,
              "\x1b[27u"
              "5",
              valueLineRow, "5");
  tool->send("\x03");
  ASSERT_TRUE(tool->waitForText("Hit any key to return to system"));
  EXPECT_NE(pressKeyUntilExit(*tool), -1);
  expectEachPushPopped(tool->transcript());
}

// A terminal that answers only the attributes (libvterm) gets no push and keeps the Esc of today.
TEST_F(KeyboardProtocolTest, UnansweredTheKeysAreReadAsToday) {
  auto tool = start(false);
  toFirstValue(*tool);
  EXPECT_NE(tool->transcript().find(query), std::string::npos);
  EXPECT_EQ(tool->transcript().find(push), std::string::npos);
  sendAndWait(*tool, "12", valueLineRow, "12");
  sendAndWait(*tool, "\x1b", valueLineRow, "");  // once the input has been quiet
  sendAndWait(*tool, "7\r", 10, "done.");
  sendAndWait(*tool, " ", 11, valuePrompts[1]);
  tool->send("\x03");
  ASSERT_TRUE(tool->waitForText("Hit any key to return to system"));
  EXPECT_NE(pressKeyUntilExit(*tool), -1);
}

// The flag is popped on every way out: the normal end, the break's fatal report, a signal, and a
// stop (pushed again when the terminal is taken back).
TEST_F(KeyboardProtocolTest, ThePushIsPoppedOnEveryWayOut) {
  {
    SCOPED_TRACE("normal end");
    auto tool = start(true);
    toFirstValue(*tool);
    const auto step = [&tool](std::string_view keys, std::string_view text) {
      const std::size_t before = tool->transcript().size();
      tool->send(keys);
      return tool->waitFor([&](const VtermScreen&) {
        return tool->transcript().find(text, before) != std::string::npos;
      });
    };
    for (int k = 0; k < 8; ++k) {
      if (k > 0) {
        ASSERT_TRUE(step(" ", valuePrompts[k].substr(valuePrompts[k].size() - 6)));
      }
      ASSERT_TRUE(step(valueFor(k) + "\r", "done.")) << k;
    }
    const int status = pressKeyUntilExit(*tool);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expectEachPushPopped(tool->transcript());
  }
  {
    SCOPED_TRACE("the break");
    auto tool = start(true);
    toFirstValue(*tool);
    tool->send("\x03");
    ASSERT_TRUE(tool->waitForText("Hit any key to return to system"));
    const int status = pressKeyUntilExit(*tool);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    expectEachPushPopped(tool->transcript());
  }
  {
    SCOPED_TRACE("a signal");
    auto tool = start(true);
    toFirstValue(*tool);
    ASSERT_EQ(::kill(tool->pid(), SIGTERM), 0);
    const int status = tool->waitExit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    expectEachPushPopped(tool->transcript());
  }
  {
    // Started as a session of its own, the tool's stop is dropped by the kernel: it gives the
    // terminal back and takes it again at once.
    SCOPED_TRACE("a stop");
    auto tool = start(true);
    toFirstValue(*tool);
    const std::size_t before = tool->transcript().size();
    ASSERT_EQ(::kill(tool->pid(), SIGTSTP), 0);
    ASSERT_TRUE(tool->waitFor([&](const VtermScreen&) {
      return tool->transcript().find(push, before) != std::string::npos;
    })) << "pushed again when taken back";
    const std::string_view afterStop = std::string_view(tool->transcript()).substr(before);
    EXPECT_LT(afterStop.find(pop), afterStop.find(push));
    ASSERT_EQ(::kill(tool->pid(), SIGTERM), 0);
    tool->waitExit();
    expectEachPushPopped(tool->transcript());
  }
}

}  // namespace
}  // namespace tindre::testing::e2e
