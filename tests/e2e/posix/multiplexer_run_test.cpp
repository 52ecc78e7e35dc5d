// The built tool inside the multiplexers, where they are installed: the colours read back from
// tmux's own copy of the screen, and from what GNU screen forwards to the terminal outside it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/text_screen.h"
#include "e2e/posix/e2e_support.h"
#include "platform/vt/colour_mapping.h"
#include "support/test_processes.h"

namespace tindre::testing::e2e {
namespace {

using namespace std::literals;
using Kind = VtermScreen::CellColour::Kind;

// Cells of the record screen and the grid colour each is drawn in.
struct ShownCell {
  int row;
  int column;
  std::uint8_t colour;
};
constexpr ShownCell recordScreenCells[] = {{3, 1, 9}, {4, 1, 9}, {5, 1, 8}, {7, 1, 3}};

bool installed(const fs::path& program) {
  return ::access(program.c_str(), X_OK) == 0;
}

// Runs the program with exactly this environment; what it wrote on standard output, and its
// exit status.
struct Ran {
  int status = -1;
  std::string output;
};
Ran run(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  int out[2];
  if (::pipe(out) != 0) return {};
  std::vector<std::string> args = argv, env = environment;
  std::vector<char*> argp, envp;
  for (auto& a : args) argp.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argp.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Ran ran;
  char buffer[4096];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
    ran.output.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  ::waitpid(child, &ran.status, 0);
  return ran;
}

constexpr const char* tmux = "/usr/bin/tmux";
constexpr const char* gnuScreen = "/usr/bin/screen";

// A tmux server of the test's own, on a socket in the test's directory.
class InsideTmux : public ToolRunTest {
 protected:
  void TearDown() override {
    if (started_) {
      tmuxDoes({"kill-server"});
      // The server goes, with the tool in its pane: nothing of the test is left running.
      EXPECT_TRUE(waitUntilNoMarkedProcess(10s)) << "tmux or the tool outlived kill-server";
    }
    ToolRunTest::TearDown();
  }

  Ran tmuxDoes(std::vector<std::string> command) {
    std::vector<std::string> argv{tmux, "-S", (root / "tmux.sock").string(), "-f", "/dev/null"};
    argv.insert(argv.end(), command.begin(), command.end());
    // No COLORTERM from the terminal the tests run in: inside tmux only what it is given, and the
    // mark of the test's processes, which the server and its panes inherit.
    return run(argv, {"PATH=/usr/bin:/bin", "HOME=" + root.string(), "TERM=xterm-256color",
                      processMark()});
  }

  // The pane's text, with its colours as SGR sequences when asked.
  std::string pane(bool withColours) {
    std::vector<std::string> command{"capture-pane", "-p", "-t", "tool"};
    if (withColours) command.push_back("-e");
    return tmuxDoes(command).output;
  }

  bool waitForPane(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (pane(false).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // The pane runs the tool alone, or the shell command given.
  void startTool(std::vector<std::string> paneEnvironment, std::string shellCommand = {},
                 int columns = 80) {
    std::vector<std::string> command{"new-session", "-d", "-s", "tool", "-x", std::to_string(columns),
                                     "-y", "30", "-c", work.string()};
    for (const std::string& variable : paneEnvironment) {
      command.push_back("-e");
      command.push_back(variable);
    }
    command.push_back(shellCommand.empty() ? std::string("exec ") + TINDRE_BINARY : shellCommand);
    ASSERT_EQ(tmuxDoes(command).status, 0);
    started_ = true;
  }

  void runToFirstPrompt() {
    ASSERT_TRUE(waitForPane("file name?:")) << pane(false);
    tmuxDoes({"send-keys", "-t", "tool", "image.rom", "Enter"});
    ASSERT_TRUE(waitForPane("tind:")) << pane(false);
    tmuxDoes({"send-keys", "-t", "tool", std::to_string(creature), "Enter"});
    ASSERT_TRUE(waitForPane("shiny")) << pane(false);
    tmuxDoes({"send-keys", "-t", "tool", "Space"});
    ASSERT_TRUE(waitForPane("part1)")) << pane(false);
  }

  bool started_ = false;
};

// tmux's screen dump as a terminal shows it: a line end after every row (after the last too, which
// would scroll), the colours of each row its own.
void feedDump(VtermScreen& screen, std::string_view dump) {
  if (dump.ends_with('\n')) dump.remove_suffix(1);
  std::string bytes;
  for (const char c : dump) {
    if (c == '\n') bytes += "\x1b[0m\r";
    bytes.push_back(c);
  }
  screen.feed(bytes);
}

TEST_F(InsideTmux, WithoutColortermTheColoursAreThe256PalettesEntries) {
  if (!installed(tmux)) GTEST_SKIP() << "tmux is not installed";
  writeImage(sampleImage());
  startTool({});
  runToFirstPrompt();
  VtermScreen dump;
  feedDump(dump, pane(true));
  EXPECT_EQ(dump.rowText(4), normalRow);
  for (const ShownCell& cell : recordScreenCells) {
    const auto shown = dump.foregroundColourAt(cell.row, cell.column);
    EXPECT_EQ(shown.kind, Kind::Indexed) << cell.row;
    EXPECT_EQ(shown.index, int{platform::vt::gridColoursIn256[cell.colour]}) << "row " << cell.row;
  }
  const auto background = dump.backgroundColourAt(3, 1);
  EXPECT_EQ(background.kind, Kind::Indexed);
  EXPECT_EQ(background.index, int{platform::vt::gridColoursIn256[0]});
}

TEST_F(InsideTmux, ToldOfTrueColourTheColoursAreExact) {
  if (!installed(tmux)) GTEST_SKIP() << "tmux is not installed";
  writeImage(sampleImage());
  startTool({"COLORTERM=truecolor"});
  runToFirstPrompt();
  VtermScreen dump;
  feedDump(dump, pane(true));
  for (const ShownCell& cell : recordScreenCells) {
    const auto shown = dump.foregroundColourAt(cell.row, cell.column);
    EXPECT_EQ(shown.kind, Kind::Exact) << cell.row;
    EXPECT_EQ(shown.rgb, gridPalette[cell.colour]) << "row " << cell.row;
  }
  const auto background = dump.backgroundColourAt(3, 1);
  EXPECT_EQ(background.kind, Kind::Exact);
  EXPECT_EQ(background.rgb, gridPalette[0]);
}

// The number at the end of the picker's bar row (">R ...  27"), or -1 where the row does not end
// in one after its cells.
int barValue(const std::string& pane) {
  static const std::regex bar(">R (?:\u2588|\u00b7)+ +([0-9]+) *\n");
  std::smatch found;
  if (!std::regex_search(pane, found, bar)) return -1;
  return std::stoi(found[1]);
}

// A common setting names the terminal outside in the pane's TERM, whose description then has
// more than tmux takes: the picker's bars after two steps show their new number, nothing stale.
TEST_F(InsideTmux, APaneThatBorrowsTheOutsideTerminalsNameShowsThePickersBarsWhole) {
  if (!installed(tmux)) GTEST_SKIP() << "tmux is not installed";
  writeImage(sampleImage());
  startTool({"COLORTERM=truecolor"}, std::string("exec env TERM=xterm-256color ") + TINDRE_BINARY +
                                         " --pick image.rom " + std::to_string(creature));
  ASSERT_TRUE(waitForPane("? keys")) << pane(false);
  const int before = barValue(pane(false));
  ASSERT_GE(before, 0) << pane(false);
  ASSERT_LE(before, 29);
  tmuxDoes({"send-keys", "-t", "tool", "Right"});
  tmuxDoes({"send-keys", "-t", "tool", "Right"});
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (barValue(pane(false)) != before + 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(barValue(pane(false)), before + 2) << pane(false);
}

// A pane that borrows the outside xterm's TERM, and its XTERM_VERSION with it, is still tmux's,
// which keeps no left and right margins: as the band scrolls beside the side panel the screen is
// the one a pane that names tmux shows, the panel whole.
TEST_F(InsideTmux, APaneThatBorrowsAnXtermsNameKeepsTheSidePanelWholeAsTheBandScrolls) {
  if (!installed(tmux)) GTEST_SKIP() << "tmux is not installed";
  std::vector<std::string> screens;
  for (const std::string terminal : {"TERM=tmux-256color", "TERM=xterm-256color XTERM_VERSION=X"}) {
    SCOPED_TRACE(terminal);
    writeImage(sampleImage());
    startTool({"COLORTERM=truecolor"},
              "exec env " + terminal + " " + TINDRE_BINARY + " image.rom " + std::to_string(creature),
              120);
    ASSERT_TRUE(waitForPane("shiny")) << pane(false);
    tmuxDoes({"send-keys", "-t", "tool", "Space"});
    // The last line the band shows, left of the panel: a prompt, a value, or "done." once the
    // tool waits for the key after a value.
    const auto lastBandLine = [&] {
      std::istringstream rows(pane(false));
      std::string row, last;
      while (std::getline(rows, row)) {
        row = row.substr(0, 80);
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty()) last = row;
      }
      return last;
    };
    const auto waitForBandLine = [&](const std::function<bool(const std::string&)>& holds) {
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (!holds(lastBandLine()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
      return holds(lastBandLine());
    };
    const auto prompt = [](const std::string& line) {
      return line.starts_with("Please type in the number");
    };
    const auto done = [](const std::string& line) { return line == "done."; };
    // Seven values, each once its prompt stands and the key after it once "done." does: the band
    // scrolls from the fifth on; the eighth prompt is the screen compared.
    for (int value = 1; value <= 7; ++value) {
      ASSERT_TRUE(waitForBandLine(prompt)) << pane(false);
      tmuxDoes({"send-keys", "-t", "tool", std::to_string(value), "Enter"});
      ASSERT_TRUE(waitForBandLine(done)) << pane(false);
      tmuxDoes({"send-keys", "-t", "tool", "Space"});
    }
    ASSERT_TRUE(waitForBandLine(prompt)) << pane(false);
    screens.push_back(pane(false));
    if (screens.size() == 1) tmuxDoes({"kill-session", "-t", "tool"});
  }
  EXPECT_EQ(screens[1], screens[0]);
}

// A GNU screen session of the test's own, on a socket folder in the test's directory. Screen's
// front end is only a client: the session itself runs detached from it, and is ended by name.
class InsideGnuScreen : public ToolRunTest {
 protected:
  void TearDown() override {
    if (!sockets.empty()) {
      run({gnuScreen, "-S", "tindre-test", "-X", "quit"},
          {"PATH=/usr/bin:/bin", "SCREENDIR=" + sockets.string(), processMark()});
      EXPECT_TRUE(waitUntilNoMarkedProcess(10s)) << "the screen session outlived its quit";
    }
    ToolRunTest::TearDown();
  }

  fs::path sockets;
};

// GNU screen keeps no colours in its hardcopy, so what it forwards to the terminal it runs in is
// read instead: the palette entries the tool chose, passed on unchanged.
TEST_F(InsideGnuScreen, TheForwardedColoursAreThe256PalettesEntries) {
  if (!installed(gnuScreen)) GTEST_SKIP() << "GNU screen is not installed";
  writeImage(sampleImage());
  sockets = root / "screens";
  fs::create_directory(sockets);
  fs::permissions(sockets, fs::perms::owner_all);
  const fs::path rc = root / "screenrc";
  std::ofstream(rc) << "startup_message off\n";
  PtyOptions options;
  options.workingDirectory = work;
  options.environment = {{"SCREENDIR", sockets.string()}, {"COLORTERM", ""}, {"STY", ""}};
  PtyProcess outer({gnuScreen, "-c", rc.string(), "-S", "tindre-test", TINDRE_BINARY}, options);
  ASSERT_TRUE(outer.waitForText("file name?:")) << outer.screen().rowText(3);
  outer.send("image.rom\r");
  ASSERT_TRUE(outer.waitForText("tind:"));
  outer.send(std::to_string(creature) + "\r");
  ASSERT_TRUE(outer.waitForText("shiny"));
  outer.send(" ");
  ASSERT_TRUE(outer.waitForText("part1)"));
  const VtermScreen& screen = outer.screen();
  EXPECT_EQ(screen.rowText(4), normalRow);
  for (const ShownCell& cell : recordScreenCells) {
    const auto shown = screen.foregroundColourAt(cell.row, cell.column);
    EXPECT_EQ(shown.kind, Kind::Indexed) << cell.row;
    EXPECT_EQ(shown.index, int{platform::vt::gridColoursIn256[cell.colour]}) << "row " << cell.row;
  }
  for (const auto& [row, column] : {std::pair{3, 1}, {7, 60}, {30, 80}}) {
    const auto background = screen.backgroundColourAt(row, column);
    EXPECT_EQ(background.kind, Kind::Indexed) << row;
    EXPECT_EQ(background.index, int{platform::vt::gridColoursIn256[0]}) << row;
  }
}

}  // namespace
}  // namespace tindre::testing::e2e
