// The built tool at each colour depth, read through a terminal emulator: the same cells in exact
// colours, in palette entries, or in the terminal's own colours; and the Linux console's palette
// set while the grid is shown and put back on every way out.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_screen.h"
#include "e2e/posix/e2e_support.h"
#include "platform/vt/colour_depth.h"
#include "platform/vt/colour_mapping.h"
#include "platform/vt/linux_console_palette.h"

namespace tindre::testing::e2e {
namespace {

using namespace std::literals;
using platform::vt::ColourDepth;
using Kind = VtermScreen::CellColour::Kind;
using Variables = std::vector<std::pair<std::string, std::string>>;

// Cells of the record screen and the grid colour each is drawn in.
struct ShownCell {
  int row;
  int column;
  std::uint8_t colour;
};
constexpr ShownCell titleScreenCells[] = {
    {1, 1, 15},  // the title, white
    {3, 1, 15},  // the file name prompt
};
constexpr ShownCell recordScreenCells[] = {
    {3, 1, 9},  // "normal", light blue
    {4, 1, 9},  // its bytes
    {5, 1, 8},  // "shiny", dark grey
    {7, 1, 3},  // the first value prompt, cyan
};

std::string describe(const VtermScreen::CellColour& colour) {
  switch (colour.kind) {
    case Kind::Default:
      return "the terminal's default";
    case Kind::Indexed:
      return "palette entry " + std::to_string(colour.index);
    case Kind::Exact:
      return "exact (" + std::to_string(colour.rgb.red) + "," + std::to_string(colour.rgb.green) +
             "," + std::to_string(colour.rgb.blue) + ")";
  }
  return {};
}

// What the terminal is told for a grid colour at the depth.
VtermScreen::CellColour expectedColour(ColourDepth depth, std::uint8_t colour) {
  switch (depth) {
    case ColourDepth::TrueColour:
      return {Kind::Exact, -1, gridPalette[colour]};
    case ColourDepth::Palette256:
      return {Kind::Indexed, platform::vt::gridColoursIn256[colour], {}};
    case ColourDepth::Basic16:
      return {Kind::Indexed, platform::vt::gridColoursIn16[colour], {}};
    case ColourDepth::None:
      return {};
  }
  return {};
}

bool same(const VtermScreen::CellColour& a, const VtermScreen::CellColour& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Kind::Indexed) return a.index == b.index;
  if (a.kind == Kind::Exact) return a.rgb == b.rgb;
  return true;
}

void expectCellsAt(const VtermScreen& screen, ColourDepth depth, std::span<const ShownCell> cells) {
  for (const ShownCell& cell : cells) {
    const auto foreground = screen.foregroundColourAt(cell.row, cell.column);
    EXPECT_TRUE(same(foreground, expectedColour(depth, cell.colour)))
        << "cell (" << cell.row << ", " << cell.column << ") in colour " << int{cell.colour}
        << " shows " << describe(foreground) << ", not "
        << describe(expectedColour(depth, cell.colour));
  }
  for (const auto& [row, column] : {std::pair{1, 1}, {7, 60}, {30, 80}}) {
    const auto background = screen.backgroundColourAt(row, column);
    EXPECT_TRUE(same(background, expectedColour(depth, 0)))
        << "background at (" << row << ", " << column << ") is " << describe(background);
  }
}

// The parameters of every SGR sequence (ESC [ ... m) in the bytes.
std::vector<std::string> sgrParameters(std::string_view bytes) {
  std::vector<std::string> found;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    if (end < bytes.size() && bytes[end] == 'm')
      found.emplace_back(bytes.substr(at + 2, end - at - 2));
  }
  return found;
}

// Whether an SGR parameter list sets a colour of the given form: "38;2" (exact), "38;5" (palette
// entry), or a 16-colour number.
bool setsColour(const std::string& parameters, std::string_view form) {
  std::vector<int> numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = parameters.find(';', start);
    numbers.push_back(std::atoi(parameters.substr(start, semicolon - start).c_str()));
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const int n = numbers[i];
    if (n == 38 || n == 48) {
      const int kind = i + 1 < numbers.size() ? numbers[i + 1] : -1;
      if ((form == "38;2" && kind == 2) || (form == "38;5" && kind == 5)) return true;
      i += kind == 2 ? 4 : 2;  // the colour's own numbers are no SGR of their own
      continue;
    }
    if (form == "16" && ((n >= 30 && n <= 37) || (n >= 40 && n <= 47) || (n >= 90 && n <= 97) ||
                         (n >= 100 && n <= 107)))
      return true;
  }
  return false;
}

struct DepthCase {
  const char* name;
  Variables environment;
  std::vector<std::string> options;
  ColourDepth expected;
  // Only where the terminal's description has one; elsewhere the grid is cleared away at the end.
  bool alternateScreen = true;
  friend void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }
};

const DepthCase depthCases[] = {
    {"TrueColourTerminal", {}, {}, ColourDepth::TrueColour},
    // A real xterm says TERM=xterm and no COLORTERM, and shows 24-bit colour exactly.
    {"RealXterm",
     {{"TERM", "xterm"}, {"COLORTERM", ""}, {"XTERM_VERSION", "XTerm(379)"}},
     {},
     ColourDepth::TrueColour},
    {"Xterm256", {{"TERM", "xterm-256color"}, {"COLORTERM", ""}}, {}, ColourDepth::Palette256},
    {"AppleTerminal",
     {{"TERM", "xterm-256color"}, {"COLORTERM", ""}, {"TERM_PROGRAM", "Apple_Terminal"}},
     {},
     ColourDepth::Palette256},
    // Its description has no colours and no alternate screen.
    {"Vt220", {{"TERM", "vt220"}, {"COLORTERM", ""}}, {}, ColourDepth::None, false},
    {"NoColor", {{"NO_COLOR", "1"}}, {}, ColourDepth::None},
    // The option wins over everything the environment says, NO_COLOR included.
    {"OptionOverNoColor", {{"NO_COLOR", "1"}}, {"--colours=256"}, ColourDepth::Palette256},
    {"OptionNone", {}, {"--colours=none"}, ColourDepth::None},
    {"Option16", {}, {"--colours=16"}, ColourDepth::Basic16},
    {"OptionTrueColourOnVt220",
     {{"TERM", "vt220"}, {"COLORTERM", ""}},
     {"--colours=24bit"},
     ColourDepth::TrueColour,
     false},
};

class ColourDepthRun : public ToolRunTest, public ::testing::WithParamInterface<DepthCase> {
 protected:
  std::unique_ptr<PtyProcess> start(const Variables& environment,
                                    const std::vector<std::string>& options) {
    PtyOptions ptyOptions;
    ptyOptions.workingDirectory = work;
    ptyOptions.environment = environment;
    std::vector<std::string> argv{TINDRE_BINARY};
    argv.insert(argv.end(), options.begin(), options.end());
    return std::make_unique<PtyProcess>(argv, ptyOptions);
  }
};

bool transcriptHas(const PtyProcess& tool, std::string_view text, std::size_t from = 0) {
  return tool.transcript().find(text, from) != std::string::npos;
}

// Waits for a fragment of the output: the screen cannot be read where it holds sequences that
// libvterm does not know (the Linux console's palette).
bool waitForBytes(PtyProcess& tool, std::string_view text, std::size_t from = 0) {
  return tool.waitFor([&](const VtermScreen&) { return transcriptHas(tool, text, from); });
}

// From the start to the first value prompt: the title, the record, the prompt. The title
// screen as it was is kept in titleScreen, when given.
void runToFirstPrompt(PtyProcess& tool, VtermScreen* titleScreen = nullptr) {
  ASSERT_TRUE(waitForBytes(tool, "name?:"));
  if (titleScreen) titleScreen->feed(tool.transcript());
  tool.send("image.rom\r");
  ASSERT_TRUE(waitForBytes(tool, "tind:"));
  tool.send(std::to_string(creature) + "\r");
  ASSERT_TRUE(waitForBytes(tool, "shiny"));
  tool.send(" ");
  ASSERT_TRUE(waitForBytes(tool, "part1)"));
}

TEST_P(ColourDepthRun, TheRecordScreenIsDrawnAtTheDepthAndNothingElseChanges) {
  const DepthCase& c = GetParam();
  writeImage(sampleImage());
  auto tool = start(c.environment, c.options);
  VtermScreen titleScreen;
  runToFirstPrompt(*tool, &titleScreen);
  EXPECT_EQ(titleScreen.rowText(1), "Tindari Pallete Editor");
  expectCellsAt(titleScreen, c.expected, titleScreenCells);
  const VtermScreen& screen = tool->screen();
  EXPECT_EQ(screen.rowText(3), "normal");
  EXPECT_EQ(screen.rowText(4), normalRow);
  EXPECT_EQ(screen.rowText(6), shinyRow);
  EXPECT_EQ(screen.rowText(7), valuePrompts[0]);
  EXPECT_EQ(screen.altScreen(), c.alternateScreen);
  EXPECT_TRUE(screen.cursorVisible());
  expectCellsAt(screen, c.expected, recordScreenCells);

  // Only the colour sequences of the depth are sent: none at all without colour.
  for (const std::string& parameters : sgrParameters(tool->transcript())) {
    if (c.expected == ColourDepth::None) {
      EXPECT_EQ(parameters, "0");
    }
    if (c.expected != ColourDepth::TrueColour) {
      EXPECT_FALSE(setsColour(parameters, "38;2"));
    }
    if (c.expected != ColourDepth::Palette256) {
      EXPECT_FALSE(setsColour(parameters, "38;5"));
    }
    if (c.expected != ColourDepth::Basic16) {
      EXPECT_FALSE(setsColour(parameters, "16"));
    }
  }
  EXPECT_FALSE(transcriptHas(*tool, "\x1b]")) << "only the Linux console's palette is set";

  tool->send("\x03");
  ASSERT_TRUE(tool->waitForText("Hit any key to return to system"));
  const int status = pressKeyUntilExit(*tool);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_FALSE(screen.altScreen());
  if (!c.alternateScreen) {
    // The grid is cleared away: the summary line stands at the top of a clean screen.
    EXPECT_TRUE(screen.rowText(1).starts_with("tindre: image.rom")) << screen.rowText(1);
    for (int row = 3; row <= 30; ++row) EXPECT_EQ(screen.rowText(row), "") << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, ColourDepthRun, ::testing::ValuesIn(depthCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The Linux console: its palette is set to the grid's colours as the grid is entered, and put
// back on each way out.
class LinuxConsoleRun : public ColourDepthRun {
 protected:
  std::unique_ptr<PtyProcess> startOnConsole() {
    writeImage(sampleImage());
    return start({{"TERM", "linux"}, {"COLORTERM", ""}}, {});
  }
};

const std::string paletteSetting{platform::vt::linuxConsolePaletteSetting()};
const std::string paletteReset{platform::vt::linuxConsolePaletteReset()};
// The console has no alternate screen: the grid starts with its modes, and the way back ends with
// the screen cleared.
constexpr std::string_view gridModesOn = "\x1b[?25l\x1b[?7l";
constexpr std::string_view screenCleared = "\x1b[H\x1b[2J";

// The bytes with the console's palette sequences taken out, for libvterm to read the rest.
std::string withoutPaletteSequences(std::string bytes) {
  for (std::size_t at; (at = bytes.find(paletteSetting)) != std::string::npos;)
    bytes.erase(at, paletteSetting.size());
  for (std::size_t at; (at = bytes.find(paletteReset)) != std::string::npos;)
    bytes.erase(at, paletteReset.size());
  return bytes;
}

TEST_F(LinuxConsoleRun, ThePaletteIsSetOnEntryTheGridDrawnInItAndPutBackAtTheNormalEnd) {
  auto tool = startOnConsole();
  runToFirstPrompt(*tool);
  const std::string& bytes = tool->transcript();
  const std::size_t entered = bytes.find(gridModesOn);
  const std::size_t set = bytes.find(paletteSetting);
  ASSERT_NE(entered, std::string::npos);
  ASSERT_NE(set, std::string::npos) << "the palette was never set";
  EXPECT_LT(entered, set);
  EXPECT_LT(set, bytes.find("Tindari")) << "set before anything is drawn";
  EXPECT_EQ(bytes.find(paletteSetting, set + 1), std::string::npos) << "set once";

  VtermScreen console;
  console.feed(withoutPaletteSequences(bytes));
  expectCellsAt(console, ColourDepth::Basic16, recordScreenCells);

  // The eight values, to the normal end.
  for (int k = 0; k < 8; ++k) {
    if (k > 0) {
      tool->send(" ");
      ASSERT_TRUE(waitForBytes(*tool, valuePrompts[k].substr(valuePrompts[k].size() - 6),
                               tool->transcript().size() - 1));
    }
    const std::size_t before = tool->transcript().size();
    tool->send(valueFor(k) + "\r");
    ASSERT_TRUE(waitForBytes(*tool, "done.", before)) << "value " << k;
  }
  const std::size_t beforeEnd = tool->transcript().size();
  const int status = pressKeyUntilExit(*tool);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(image(), imageWith(sampleImage(), 8));
  const std::size_t reset = bytes.find(paletteReset, beforeEnd);
  ASSERT_NE(reset, std::string::npos) << "the console's palette was not put back";
  EXPECT_LT(reset, bytes.find(screenCleared, beforeEnd));
  EXPECT_EQ(bytes.find(paletteSetting, reset), std::string::npos);
}

// Every signal that ends the tool gives the console its palette back: one that asks, the terminal
// hanging up, and a crash.
TEST_F(LinuxConsoleRun, AnEndingSignalPutsThePaletteBack) {
  writeImage(sampleImage());
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGSEGV}) {
    SCOPED_TRACE(::testing::Message() << "signal " << signalNumber);
    PtyOptions options;
    options.workingDirectory = work;
    options.environment = {{"TERM", "linux"}, {"COLORTERM", ""}};
    PtyProcess tool(
        [] {
          const rlimit noCore{0, 0};  // the crash must not leave a core behind
          ::setrlimit(RLIMIT_CORE, &noCore);
          ::execl(TINDRE_BINARY, "tindre", static_cast<char*>(nullptr));
          return 121;
        },
        options);
    ASSERT_TRUE(waitForBytes(tool, "name?:"));
    ASSERT_TRUE(transcriptHas(tool, paletteSetting));
    const std::size_t before = tool.transcript().size();
    ASSERT_EQ(::kill(tool.pid(), signalNumber), 0);
    const int status = tool.waitExit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
    const std::string& bytes = tool.transcript();
    const std::size_t reset = bytes.find(paletteReset, before);
    ASSERT_NE(reset, std::string::npos) << "the console's palette was not put back";
    EXPECT_LT(reset, bytes.find(screenCleared, before));
  }
}

// Started as a session of its own, the tool's stop is dropped by the kernel: it gives the terminal
// back (the palette with it) and takes it again at once (the palette set again).
TEST_F(LinuxConsoleRun, AStopPutsThePaletteBackAndTheContinueSetsItAgain) {
  auto tool = startOnConsole();
  ASSERT_TRUE(waitForBytes(*tool, "name?:"));
  const std::size_t before = tool->transcript().size();
  ASSERT_EQ(::kill(tool->pid(), SIGTSTP), 0);
  ASSERT_TRUE(waitForBytes(*tool, screenCleared, before)) << "the terminal was not given back";
  ASSERT_TRUE(waitForBytes(*tool, gridModesOn, before)) << "the terminal was not taken again";
  const std::string& bytes = tool->transcript();
  const std::size_t givenBack = bytes.find(screenCleared, before);
  const std::size_t reset = bytes.find(paletteReset, before);
  ASSERT_NE(reset, std::string::npos) << "the stop left the grid's palette on the console";
  EXPECT_LT(reset, givenBack);
  ASSERT_TRUE(waitForBytes(*tool, paletteSetting, givenBack)) << "the palette was not set again";
  EXPECT_LT(bytes.find(gridModesOn, givenBack), bytes.find(paletteSetting, givenBack));
  tool->send("image.rom\r");
  EXPECT_TRUE(waitForBytes(*tool, "tind:"));
}

}  // namespace
}  // namespace tindre::testing::e2e
