// The picker's picture drawn as cells in entries of the terminal's palette, on a pseudo-terminal
// whose peer answers the palette query as a terminal that has one does (libvterm answers none):
// answered, the cells take the entries and a bar step is one entry's change; answered late, the
// entries come in once the answers do; unanswered or in part, the cells keep their own colours and
// no entry is touched. Every way out leaves each entry as the terminal had it, not at its default.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "e2e/posix/cli_run.h"

namespace tindre::testing::e2e {
namespace {

using platform::Rgb;

// The sample image's creature 1: normal 1 #DE2921, which a Right on its red makes #E72921.
constexpr Rgb normal1{0xDE, 0x29, 0x21};
constexpr std::string_view steppedSetting = ";rgb:e7/29/21\x1b\\";
constexpr std::string_view query = "\x1b]4;240;?;";

// Colours of the user's own, four digits a channel (as xterm tells them), one an entry.
std::map<int, std::string> usersPalette(int first = 240, int last = 255) {
  std::map<int, std::string> palette;
  for (int entry = first; entry <= last; ++entry) {
    char text[32];
    std::snprintf(text, sizeof text, "rgb:%04x/1357/9bdf", 0x1000 + entry);
    palette[entry] = text;
  }
  return palette;
}

// Whether some half-block cell of the screen is drawn in a picture entry (240 on) or in the
// colour given as its own.
bool cellsInEntries(const VtermScreen& screen) {
  for (int row = 1; row <= screen.rows(); ++row)
    for (int column = 1; column <= screen.columns(); ++column) {
      const char32_t glyph = screen.glyphAt(row, column);
      if (glyph != U'\u2580' && glyph != U'\u2584') continue;
      const VtermScreen::CellColour colour = screen.foregroundColourAt(row, column);
      if (colour.kind == VtermScreen::CellColour::Kind::Indexed && colour.index >= 240) return true;
    }
  return false;
}

bool cellsShow(const VtermScreen& screen, Rgb colour) {
  for (int row = 1; row <= screen.rows(); ++row)
    for (int column = 1; column <= screen.columns(); ++column) {
      const char32_t glyph = screen.glyphAt(row, column);
      if (glyph != U'\u2580' && glyph != U'\u2584') continue;
      if (screen.foregroundColourAt(row, column).kind == VtermScreen::CellColour::Kind::Indexed)
        continue;
      if (screen.foregroundAt(row, column) == colour) return true;
    }
  return false;
}

// The picker's first screen whole, its picture in entries: its last row comes after the picture's.
bool wholeInEntries(const VtermScreen& screen) {
  return cellsInEntries(screen) && screen.rowText(screen.rows()).starts_with("? keys");
}

class PictureEntriesTest : public CliRunTest {
 protected:
  void SetUp() override {
    CliRunTest::SetUp();
    fs::copy_file(TINDRE_SAMPLE_ROM, work / "sample.rom");
    fs::copy_file(TINDRE_SAMPLE_SPRITE, work / "sprite.png");
  }
  std::unique_ptr<PtyProcess> pick(std::map<int, std::string> palette, bool late = false,
                                   bool sprite = true) const {
    PtyOptions options;
    options.workingDirectory = work;
    options.columns = 100;
    options.palette = std::move(palette);
    options.holdsAnswers = late;
    std::vector<std::string> argv{toolPath().string(), "--pick", "sample.rom", "1"};
    if (sprite) argv.insert(argv.begin() + 2, {"--sprite", "sprite.png"});
    return std::make_unique<PtyProcess>(argv, options);
  }
  // Right on normal 1's red; the bytes it sent once `done` holds for them (and the screen).
  static std::string step(PtyProcess& tool,
                          const std::function<bool(std::string_view, const VtermScreen&)>& done) {
    const std::size_t before = tool.transcript().size();
    tool.send("\x1b[C");
    EXPECT_TRUE(tool.waitFor([&](const VtermScreen& screen) {
      return done(std::string_view(tool.transcript()).substr(before), screen);
    }));
    return tool.transcript().substr(before);
  }
  static bool setsStepped(std::string_view sent, const VtermScreen&) {
    return sent.find(steppedSetting) != std::string_view::npos;
  }
  // q, and d to leave a change unwritten where there is one.
  static void quit(PtyProcess& tool, bool changed = true) {
    tool.send("q");
    if (changed) {
      ASSERT_TRUE(tool.waitForText("d discard"));
      tool.send("d");
    }
    const int status = tool.waitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
};

TEST_F(PictureEntriesTest, AnsweredTheCellsTakeTheEntriesAndEveryWayOutPutsThemBack) {
  const std::map<int, std::string> before = usersPalette();
  {
    SCOPED_TRACE("the end");
    auto tool = pick(before);
    ASSERT_TRUE(tool->waitFor(wholeInEntries)) << tool->transcript();
    const std::string& sent = tool->transcript();
    ASSERT_NE(sent.find(query), std::string::npos);
    EXPECT_LT(sent.find(query), sent.find("\x1b[c")) << "asked in the one wait, before its end";
    EXPECT_LT(sent.find(query), sent.find("\x1b]4;241;rgb:")) << "asked before any is set";
    // The step is the entry's change alone: no cell is sent again.
    const std::string stepped = step(*tool, setsStepped);
    for (const std::string_view cell : {"\xe2\x96\x80", "\xe2\x96\x84", "8;5;24", "8;5;25"})
      EXPECT_EQ(stepped.find(cell), std::string::npos) << "no picture cell again: " << cell;
    EXPECT_NE(tool->palette(), before) << "the picture's colours are in the entries meanwhile";
    quit(*tool);
    EXPECT_EQ(tool->palette(), before);
    EXPECT_EQ(tool->transcript().find("\x1b]104"), std::string::npos);
  }
  for (const int signal : {SIGTERM, SIGSEGV}) {
    // The emergency handlers' way back: an ending signal, and a crash.
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGSEGV");
    auto tool = pick(before);
    ASSERT_TRUE(tool->waitFor(cellsInEntries));
    ASSERT_EQ(::kill(tool->pid(), signal), 0);
    const int status = tool->waitExit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(tool->palette(), before);
  }
  {
    // Started as a session of its own, the tool's stop is dropped by the kernel: it gives the
    // terminal back and takes it again at once, the entries set anew.
    SCOPED_TRACE("a stop");
    auto tool = pick(before);
    ASSERT_TRUE(tool->waitFor(cellsInEntries));
    const std::size_t at = tool->transcript().size();
    const std::string putBack = "\x1b]4;241;" + before.at(241) + "\x1b\\";
    ASSERT_EQ(::kill(tool->pid(), SIGTSTP), 0);
    ASSERT_TRUE(tool->waitFor([&](const VtermScreen&) {
      const std::size_t back = tool->transcript().find(putBack, at);
      return back != std::string::npos &&
             tool->transcript().find("\x1b]4;241;rgb:", back + putBack.size()) != std::string::npos;
    })) << "put back while away, set again when taken back";
    quit(*tool, false);
    EXPECT_EQ(tool->palette(), before);
  }
}

// The first screen waits for the answers at most its bound: a terminal that answers later gets
// cells in their own colours first, then the entries once the answers come.
TEST_F(PictureEntriesTest, AnsweredLateTheEntriesComeInWithTheAnswers) {
  const std::map<int, std::string> before = usersPalette();
  auto tool = pick(before, true);
  ASSERT_TRUE(tool->waitFor([](const VtermScreen& s) { return cellsShow(s, normal1); }));
  EXPECT_FALSE(cellsInEntries(tool->screen()));
  EXPECT_EQ(tool->palette(), before);
  tool->releaseAnswers();
  ASSERT_TRUE(tool->waitFor(
      [](const VtermScreen& s) { return cellsInEntries(s) && !cellsShow(s, normal1); }));
  step(*tool, setsStepped);
  quit(*tool);
  EXPECT_EQ(tool->palette(), before);
}

// A terminal that tells no entry, or not every one the cells may take, has none set: the cells
// are drawn in their own colours, and a step sends them again.
TEST_F(PictureEntriesTest, UnansweredOrInPartNoEntryIsTouched) {
  const Rgb stepped{0xE7, 0x29, 0x21};
  for (const auto& [what, palette] :
       std::vector<std::pair<std::string, std::map<int, std::string>>>{
           {"none answered", {}}, {"255 not answered", usersPalette(240, 254)}}) {
    SCOPED_TRACE(what);
    auto tool = pick(palette);
    ASSERT_TRUE(tool->waitFor([](const VtermScreen& s) { return cellsShow(s, normal1); }));
    EXPECT_NE(tool->transcript().find(query), std::string::npos);
    step(*tool, [&](std::string_view, const VtermScreen& s) { return cellsShow(s, stepped); });
    EXPECT_FALSE(cellsInEntries(tool->screen()));
    quit(*tool);
    EXPECT_EQ(tool->palette(), palette);
    EXPECT_EQ(tool->transcript().find(";rgb:"), std::string::npos) << "no entry set";
    EXPECT_EQ(tool->transcript().find("\x1b]104"), std::string::npos);
  }
}

// Without a picture nothing is asked: the picker's bytes are those of today.
TEST_F(PictureEntriesTest, WithoutASpriteThePaletteIsNotAsked) {
  auto tool = pick(usersPalette(), false, false);
  ASSERT_TRUE(tool->waitForText("sample.rom"));
  quit(*tool, false);
  EXPECT_EQ(tool->transcript().find("\x1b]4;"), std::string::npos);
}

}  // namespace
}  // namespace tindre::testing::e2e
