// The colour depth decision over tables of environments.
#include "platform/vt/colour_depth.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/scoped_environment.h"

namespace tindre::platform::vt {
namespace {

using namespace std::literals;
using Environment = std::map<std::string, std::string, std::less<>>;

// Turns a table row into the lookup that decideColourDepth and canAddressCursor take, so the tests
// can try any environment without touching the process's own. The returned function keeps a
// reference to the map, not a copy, so the map must outlive it; the callers here use it within one
// expression on a map that is still alive.
EnvironmentLookup lookupIn(const Environment& environment) {
  return [&environment](std::string_view name) -> std::optional<std::string> {
    // The map's std::less<> comparison lets find take the string_view directly, without building a
    // std::string.
    const auto found = environment.find(name);
    // An unset variable gives nullopt and a variable set to nothing gives an empty string. The two
    // stay distinct here, so that the rows with empty values really test how the decision treats
    // them.
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

// Labels a failed row. The quotes make an empty or padded value visible, and the map's order lists
// the variables by name, not in the order the row wrote them.
std::string describe(const Environment& environment) {
  std::string text;
  for (const auto& [name, value] : environment) text += name + "='" + value + "' ";
  return text.empty() ? "(empty environment)" : text;
}

struct DepthCase {
  // Variables not listed count as unset, so an empty map is a process with no environment at all.
  Environment environment;
  ColourDepth depth;
};

// One-letter names keep the rows below short enough to read as a table.
constexpr auto T = ColourDepth::TrueColour;
constexpr auto P = ColourDepth::Palette256;
constexpr auto B = ColourDepth::Basic16;
constexpr auto N = ColourDepth::None;

// Rows that combine variables fix the precedence: NO_COLOR beats COLORTERM, which beats a
// multiplexer's TERM, which in turn hides the outer terminal's own variables. The VTE_VERSION rows
// fix a threshold: 3600 gives TrueColour, while 3599 adds nothing and leaves TERM to decide, so
// xterm-256color gives Palette256 and gnome gives Basic16. Text that is not wholly digits adds
// nothing either, but a number too long for any integer type still counts as high enough. Changing
// the order of the checks in the decision should break at least one of these rows.
const std::vector<DepthCase> depthCases = {
    // COLORTERM says 24 bits whatever TERM is, a multiplexer's included; other values promise
    // nothing.
    {{{"COLORTERM", "truecolor"}, {"TERM", "xterm-256color"}}, T},
    {{{"COLORTERM", "24bit"}, {"TERM", "linux"}}, T},
    {{{"COLORTERM", "truecolor"}, {"TERM", "tmux-256color"}}, T},
    {{{"COLORTERM", "truecolor"}, {"TERM", "screen"}}, T},
    {{{"COLORTERM", "truecolor"}}, T},
    {{{"COLORTERM", "yes"}, {"TERM", "linux"}}, B},
    {{{"COLORTERM", "rxvt-xpm"}, {"TERM", "xterm"}}, P},
    // TERM ending in -direct.
    {{{"TERM", "xterm-direct"}}, T},
    {{{"TERM", "tmux-direct"}}, T},
    {{{"TERM", "direct"}}, B},
    // Terminals that name themselves; a real xterm sets TERM=xterm and no COLORTERM.
    {{{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(390)"}}, T},
    {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "3600"}}, T},
    {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7401"}}, T},
    {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "3599"}}, P},
    {{{"TERM", "gnome"}, {"VTE_VERSION", "3599"}}, B},
    {{{"TERM", "xterm"}, {"VTE_VERSION", "new"}}, P},
    {{{"TERM", "xterm"}, {"VTE_VERSION", "3600a"}}, P},
    {{{"TERM", "xterm"}, {"VTE_VERSION", "-3600"}}, P},
    {{{"TERM", "xterm"}, {"VTE_VERSION", "123456789012345678901234567890"}}, T},
    {{{"TERM", "vt220"}, {"VTE_VERSION", "6003"}}, T},
    {{{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "220401"}}, T},
    {{{"TERM", "xterm-256color"}, {"WT_SESSION", "6c1d4b1e-0c8a-4b1e-9d3f-6a1c2e7f9b00"}}, T},
    {{{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}}, T},
    {{{"TERM", "xterm-256color"}, {"KITTY_WINDOW_ID", "3"}}, T},
    {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}}, T},
    {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "WezTerm"}}, T},
    {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "vscode"}}, T},
    {{{"TERM", "xterm-kitty"}}, T},
    {{{"TERM", "alacritty"}}, T},
    {{{"TERM", "foot"}}, T},
    // An empty value names nothing.
    {{{"TERM", "xterm"}, {"XTERM_VERSION", ""}}, P},
    {{{"TERM", "linux"}, {"KONSOLE_VERSION", ""}, {"WT_SESSION", ""}}, B},
    // Inside a multiplexer what the outer terminal said of itself does not count.
    {{{"TERM", "screen"}}, P},
    {{{"TERM", "screen.xterm-256color"}}, P},
    {{{"TERM", "screen"}, {"XTERM_VERSION", "XTerm(390)"}}, P},
    {{{"TERM", "tmux-256color"}, {"KITTY_WINDOW_ID", "1"}, {"TERM_PROGRAM", "tmux"}}, P},
    {{{"TERM", "screen"}, {"TERM_PROGRAM", "iTerm.app"}, {"VTE_VERSION", "7401"}}, P},
    {{{"TERM", "tmux"}, {"WT_SESSION", "x"}, {"KONSOLE_VERSION", "1"}}, P},
    // 256 colours: named in TERM, macOS Terminal, any other xterm.
    {{{"TERM", "xterm-256color"}}, P},
    {{{"TERM", "rxvt-unicode-256color"}}, P},
    {{{"TERM", "putty-256color"}}, P},
    {{{"TERM", "xterm-256colour"}}, P},
    {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "Apple_Terminal"}}, P},
    {{{"TERM", "nsterm"}, {"TERM_PROGRAM", "Apple_Terminal"}}, P},
    {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "Apple_Terminal"}, {"COLORTERM", "truecolor"}},
     T},
    {{{"TERM", "xterm"}}, P},
    {{{"TERM", "xterm-color"}}, P},
    {{{"TERM", "xterm-16color"}}, P},
    // 16: the consoles, the old terminals and the unknown.
    {{{"TERM", "linux"}}, B},
    {{{"TERM", "vt220"}}, B},
    {{{"TERM", "ansi"}}, B},
    {{{"TERM", "cons25"}}, B},
    {{{"TERM", "vt100"}}, B},
    {{{"TERM", "putty"}}, B},
    {{{"TERM", "dumb"}}, B},
    {{{"TERM", ""}}, B},
    {{}, B},
    {{{"TERM", "linux"}, {"TERM_PROGRAM", "Hyper"}}, B},
    // NO_COLOR, set and not empty, wins over everything.
    {{{"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}, {"TERM", "xterm-direct"}}, N},
    {{{"NO_COLOR", "yes"}, {"TERM", "linux"}}, N},
    {{{"NO_COLOR", "0"}}, N},
    {{{"NO_COLOR", ""}, {"TERM", "xterm"}}, P},
};

TEST(ColourDepthTest, DecidedFromTheEnvironmentsConventions) {
  // EXPECT rather than ASSERT lets one run report all the wrong rows, each labelled with its
  // environment.
  for (const DepthCase& c : depthCases)
    EXPECT_EQ(decideColourDepth(lookupIn(c.environment)), c.depth) << describe(c.environment);
}

// The decision reads only the lookup it is given, never the process's own environment.
TEST(ColourDepthTest, ReadsOnlyTheLookupItIsGiven) {
  // The process's environment is set to contradict the map below, so a stray read of it changes an
  // answer.
  testing::ScopedEnvironment own;
  ASSERT_TRUE(own.set("NO_COLOR", "1"));
  ASSERT_TRUE(own.set("TERM", "dumb"));
  const Environment environment{{"TERM", "xterm-256color"}};
  const ColourDepth depth = decideColourDepth(lookupIn(environment));
  const bool addressable = canAddressCursor(lookupIn(environment));
  // A leaked NO_COLOR would give None here, and a leaked TERM=dumb would give Basic16.
  EXPECT_EQ(depth, P);
  // A leaked TERM=dumb would make this false.
  EXPECT_TRUE(addressable);
}

TEST(ColourDepthTest, OverrideTextNamesEachDepthAndNothingElse) {
  const std::vector<std::pair<std::string_view, ColourDepth>> named = {
      {"24bit", T}, {"256", P}, {"16", B}, {"none", N}};
  // Checked in both directions, so the name printed for a depth can be given back as an override
  // and means the same depth.
  for (const auto& [text, depth] : named) {
    EXPECT_EQ(parseColourDepth(text), depth) << text;
    EXPECT_EQ(colourDepthName(depth), text);
  }
  // The match is exact: no trimming, no other case, no leading zero, and no COLORTERM words such
  // as truecolor. The "16\0"sv entry is three characters long, so a comparison that stopped at the
  // zero byte would wrongly accept it as 16.
  for (const std::string_view refused :
       std::initializer_list<std::string_view>{"", "24", "24-bit", "24BIT", "truecolor", "256 ",
                                               " 256", "0256", "8", "16\0"sv, "NONE", "no", "None"})
    EXPECT_EQ(parseColourDepth(refused), std::nullopt) << '"' << refused << '"';
}

TEST(ColourDepthTest, CursorAddressingIsMissingOnlyOnADumbOrUnnamedTerminal) {
  // TERM=dumb wins even when TERM_PROGRAM names a terminal, but the match is on the whole word, so
  // dumb-emacs-ansi can address the cursor. With TERM unset, a variable naming the terminal is
  // enough, whatever its version: VTE_VERSION 3400 counts here though it is too low for TrueColour
  // above. COLORTERM does not name a terminal, so alone it gives false.
  const std::vector<std::pair<Environment, bool>> cases = {
      {{{"TERM", "dumb"}}, false},
      {{{"TERM", "dumb"}, {"COLORTERM", "truecolor"}, {"TERM_PROGRAM", "vscode"}}, false},
      {{}, false},
      {{{"TERM", ""}}, false},
      {{{"COLORTERM", "truecolor"}}, false},
      {{{"NO_COLOR", "1"}}, false},
      {{{"TERM", "xterm"}}, true},
      {{{"TERM", "linux"}}, true},
      {{{"TERM", "vt220"}}, true},
      {{{"TERM", "dumb-emacs-ansi"}}, true},
      {{{"TERM", "unknown-terminal"}}, true},
      {{{"TERM", "screen"}, {"NO_COLOR", "1"}}, true},
      // No TERM, but the terminal names itself.
      {{{"WT_SESSION", "6c1d4b1e"}}, true},
      {{{"TERM_PROGRAM", "Apple_Terminal"}}, true},
      {{{"XTERM_VERSION", "XTerm(390)"}}, true},
      {{{"VTE_VERSION", "3400"}}, true},
      {{{"KITTY_WINDOW_ID", "1"}}, true},
      {{{"KONSOLE_VERSION", "220401"}}, true},
      {{{"WT_SESSION", ""}}, false},
  };
  for (const auto& [environment, addressable] : cases)
    EXPECT_EQ(canAddressCursor(lookupIn(environment)), addressable) << describe(environment);
}

}  // namespace
}  // namespace tindre::platform::vt
