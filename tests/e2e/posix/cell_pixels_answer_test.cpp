// A picture drawn as pixels on a terminal whose window size tells no pixels: with --sprite the
// terminal is asked for its cell in pixels in the start's one wait, and the sixel is fitted to the
// cell it answers, where unanswered to the smallest cell. A resize keeps the answered cell while
// the window still tells none; where the window tells its pixels they win and nothing is asked.
#include <sys/wait.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "e2e/posix/cli_run.h"

namespace tindre::testing::e2e {
namespace {

constexpr std::string_view cellQuery = "\x1b[16t";
constexpr std::string_view sixelAttributes = "\x1b[?62;4c";

struct Raster {
  int width = 0;
  int height = 0;
  friend bool operator==(const Raster&, const Raster&) = default;
};

// The raster size ("1;1;width;height) of the first sixel sent from `from` on.
std::optional<Raster> firstSixel(std::string_view sent, std::size_t from = 0) {
  const std::size_t start = sent.find("\x1bP", from);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t raster = sent.find("q\"1;1;", start);
  const std::size_t end = sent.find('#', raster);
  if (raster == std::string_view::npos || end == std::string_view::npos) return std::nullopt;
  Raster size;
  if (std::sscanf(std::string(sent.substr(raster + 6, end - raster - 6)).c_str(), "%d;%d",
                  &size.width, &size.height) != 2)
    return std::nullopt;
  return size;
}

class CellPixelsAnswerTest : public CliRunTest {
 protected:
  void SetUp() override {
    CliRunTest::SetUp();
    fs::copy_file(TINDRE_SAMPLE_ROM, work / "sample.rom");
    fs::copy_file(TINDRE_SAMPLE_SPRITE, work / "sprite.png");
  }
  // The picker with the sprite; libvterm's own answers (no sixel, no cell size) are held back
  // and the test answers as a terminal with sixel would once the attributes are asked for.
  std::unique_ptr<PtyProcess> pick(std::pair<int, int> windowCell = {0, 0}) const {
    PtyOptions options;
    options.workingDirectory = work;
    options.columns = 100;
    options.holdsAnswers = true;
    options.cellWidth = windowCell.first;
    options.cellHeight = windowCell.second;
    return std::make_unique<PtyProcess>(
        std::vector<std::string>{toolPath().string(), "--pick", "--sprite", "sprite.png",
                                 "sample.rom", "1"},
        options);
  }
  // Types `answer` once the start's queries are out; the first sixel drawn after it.
  static std::optional<Raster> answered(PtyProcess& tool, std::string_view answer) {
    const std::string& sent = tool.transcript();
    EXPECT_TRUE(tool.waitFor(
        [&](const VtermScreen&) { return sent.find("\x1b[c") != std::string::npos; }));
    tool.send(answer);
    EXPECT_TRUE(tool.waitFor([&](const VtermScreen&) { return firstSixel(sent).has_value(); }))
        << "no sixel drawn";
    return firstSixel(sent);
  }
  // The first sixel drawn once the window has grown a row: of the repaint, which begins with an
  // erase (the last piece of the frame before may still be on its way when the window grows).
  static std::optional<Raster> afterResize(PtyProcess& tool) {
    const std::string& sent = tool.transcript();
    const std::size_t before = sent.size();
    tool.resize(31, 100);
    const auto repainted = [&]() -> std::optional<Raster> {
      const std::size_t erased = sent.find("\x1b[2J", before);
      if (erased == std::string::npos) return std::nullopt;
      return firstSixel(sent, erased);
    };
    EXPECT_TRUE(tool.waitFor([&](const VtermScreen&) { return repainted().has_value(); }));
    return repainted();
  }
  static void quit(PtyProcess& tool) {
    tool.send("q");
    const int status = tool.waitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
};

TEST_F(CellPixelsAnswerTest, TheSixelIsFittedToTheCellTheTerminalAnswers) {
  std::optional<Raster> unanswered, told, windowTold, toldResized, windowResized;
  {
    SCOPED_TRACE("unanswered");
    auto tool = pick();
    unanswered = answered(*tool, sixelAttributes);
    quit(*tool);
  }
  {
    SCOPED_TRACE("answered");
    auto tool = pick();
    const std::string& sent = tool->transcript();
    told = answered(*tool, std::string("\x1b[6;24;12t") + std::string(sixelAttributes));
    const std::size_t asked = sent.find(cellQuery);
    ASSERT_NE(asked, std::string::npos);
    EXPECT_LT(asked, sent.find("\x1b[c")) << "asked in the one wait, before its end";
    EXPECT_EQ(sent.find(cellQuery, asked + 1), std::string::npos) << "asked once";

    // The window grows and still tells no pixels: the answered cell stays.
    toldResized = afterResize(*tool);
    quit(*tool);
  }
  {
    SCOPED_TRACE("the window tells its pixels");
    auto tool = pick({12, 24});
    // An answer of another size changes nothing: what the window tells wins.
    windowTold = answered(*tool, std::string("\x1b[6;12;6t") + std::string(sixelAttributes));
    EXPECT_EQ(tool->transcript().find(cellQuery), std::string::npos) << "nothing asked";
    windowResized = afterResize(*tool);
    quit(*tool);
  }
  ASSERT_TRUE(unanswered && told && windowTold && toldResized && windowResized);
  // The sample's 32 pixels a side, scaled by whole numbers to the room.
  EXPECT_EQ(unanswered->height % 32, 0) << unanswered->height;
  EXPECT_EQ(told->height % 32, 0) << told->height;
  EXPECT_GT(told->height, unanswered->height) << "fitted to the answered, larger cell";
  // However late the answer, the looks are laid out for the room it gives (where they are cut
  // shows in the first sixel's width), as for a cell the window tells.
  EXPECT_EQ(told, windowTold) << "an answered cell fits as one the window tells";
  EXPECT_EQ(toldResized, windowResized) << "and keeps fitting so after a resize";
}

}  // namespace
}  // namespace tindre::testing::e2e
