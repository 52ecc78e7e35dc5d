// What each terminal gets from its description and its environment, over tables of both.
#include "platform/vt/terminal_traits.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace tindre::platform::vt {
namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

EnvironmentLookup lookupIn(const Environment& environment) {
  return [&environment](std::string_view name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

// The descriptions of the system's database (see terminal_description_test), as the reader
// gives them.
TerminalDescription xterm() {
  TerminalDescription d;
  d.colours = 8;
  return d;
}
TerminalDescription vt100() {
  TerminalDescription d;
  d.colours = -1;
  d.alternateScreen = d.scrollUpByCount = d.deleteInsertLine = d.backColourErase = false;
  d.cursorVisibility = d.cursorShapes = d.bracketedPaste = false;
  return d;
}
TerminalDescription linuxConsole() {
  TerminalDescription d;
  d.colours = 8;
  d.alternateScreen = d.scrollUpByCount = d.cursorShapes = d.bracketedPaste = false;
  return d;
}
TerminalDescription gnuScreen() {
  TerminalDescription d;
  d.colours = 8;
  d.backColourErase = d.cursorShapes = d.bracketedPaste = false;
  return d;
}
TerminalDescription dumb() {
  TerminalDescription d = vt100();
  d.cursorAddressing = d.scrollRegion = d.saveRestoreCursor = false;
  return d;
}

constexpr auto T = ColourDepth::TrueColour;
constexpr auto P = ColourDepth::Palette256;
constexpr auto B = ColourDepth::Basic16;
constexpr auto N = ColourDepth::None;

TEST(TerminalProfile, TheDescriptionDecidesWhereTheEnvironmentSaysNoMore) {
  const struct {
    const char* name;
    Environment environment;
    std::optional<TerminalDescription> description;
    ColourDepth depth;
  } cases[] = {
      // The description's colours stand where the environment names no depth.
      {"vt100", {{"TERM", "vt100"}}, vt100(), N},
      {"vt220 whatever COLORTERM promises nothing",
       {{"TERM", "vt220"}, {"COLORTERM", "yes"}},
       vt100(),
       N},
      {"ansi", {{"TERM", "ansi"}}, xterm(), B},
      {"an entry of 256 colours",
       {{"TERM", "rxvt-256"}},
       [] {
         TerminalDescription d;
         d.colours = 256;
         return d;
       }(),
       P},
      {"a direct-colour entry",
       {{"TERM", "mlterm-direct"}},
       [] {
         TerminalDescription d;
         d.directColour = true;
         return d;
       }(),
       T},
      // The environment comes first where it says more.
      {"xterm's 8 colours: any xterm has 256", {{"TERM", "xterm"}}, xterm(), P},
      {"a real xterm", {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}}, xterm(), T},
      {"COLORTERM", {{"TERM", "vt220"}, {"COLORTERM", "truecolor"}}, vt100(), T},
      {"the Linux console", {{"TERM", "linux"}}, linuxConsole(), B},
      {"GNU screen", {{"TERM", "screen"}}, gnuScreen(), P},
      {"NO_COLOR over everything the terminal has",
       {{"TERM", "xterm"}, {"NO_COLOR", "1"}},
       xterm(),
       N},
      // No description: today's rules of the environment alone.
      {"vt100 without an entry", {{"TERM", "vt100"}}, std::nullopt, B},
      {"xterm without an entry", {{"TERM", "xterm"}}, std::nullopt, P},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        decideTerminalProfile(std::nullopt, lookupIn(c.environment), c.description).colours.depth,
        c.depth);
  }
  // The option wins over the description too.
  const Environment vt220{{"TERM", "vt220"}};
  EXPECT_EQ(decideTerminalProfile(T, lookupIn(vt220), vt100()).colours.depth, T);
}

TEST(TerminalProfile, OnlyWhatTheTerminalHasIsUsed) {
  const Environment linuxTerm{{"TERM", "linux"}};
  const TerminalProfile console =
      decideTerminalProfile(std::nullopt, lookupIn(linuxTerm), linuxConsole());
  EXPECT_TRUE(console.colours.setsConsolePalette);
  EXPECT_FALSE(console.traits.alternateScreen);
  EXPECT_FALSE(console.traits.scrollUpByCount) << "the console has no CSI S";
  EXPECT_TRUE(console.traits.scrollRegion);
  EXPECT_FALSE(console.traits.cursorShapes);
  EXPECT_FALSE(console.traits.bracketedPaste);
  EXPECT_FALSE(console.lineMode);

  const Environment screenTerm{{"TERM", "screen"}};
  const TerminalProfile screen =
      decideTerminalProfile(std::nullopt, lookupIn(screenTerm), gnuScreen());
  EXPECT_FALSE(screen.colours.erasesInBackground);
  EXPECT_TRUE(screen.traits.scrollUpByCount);
  // tmux calls itself screen too, and erases in the background whatever its entry says.
  const Environment tmux{{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}};
  EXPECT_TRUE(
      decideTerminalProfile(std::nullopt, lookupIn(tmux), gnuScreen()).colours.erasesInBackground);

  // Erase and repeat where the description has them, but not in a multiplexer's pane that borrows
  // the description of the terminal outside.
  TerminalDescription withRuns = xterm();
  withRuns.eraseCharacters = withRuns.repeatCharacter = true;
  const Environment plain{{"TERM", "xterm-256color"}};
  const TerminalProfile outside = decideTerminalProfile(std::nullopt, lookupIn(plain), withRuns);
  EXPECT_TRUE(outside.traits.eraseCharacters && outside.traits.repeatCharacter);
  for (const Environment& pane :
       {Environment{{"TERM", "xterm-256color"}, {"TMUX", "/tmp/tmux-0/default,1,0"}},
        Environment{{"TERM", "xterm-256color"}, {"STY", "1234.pts-0.host"}}}) {
    const TerminalProfile inside = decideTerminalProfile(std::nullopt, lookupIn(pane), withRuns);
    EXPECT_FALSE(inside.traits.eraseCharacters);
    EXPECT_FALSE(inside.traits.repeatCharacter);
  }

  // A terminal that names itself is one of today's emulators, whatever description it borrowed.
  const Environment kitty{{"TERM", "vt220"}, {"KITTY_WINDOW_ID", "1"}};
  const TerminalProfile borrowed = decideTerminalProfile(std::nullopt, lookupIn(kitty), vt100());
  EXPECT_TRUE(borrowed.traits.alternateScreen);
  EXPECT_TRUE(borrowed.traits.bracketedPaste);
  EXPECT_EQ(borrowed.colours.depth, T);

  // No description: everything as today.
  EXPECT_EQ(decideTerminalProfile(std::nullopt, lookupIn(linuxTerm), std::nullopt).traits,
            TerminalTraits{});
}

TEST(TerminalProfile, ATerminalWithoutCursorAddressingGetsLineMode) {
  const struct {
    Environment environment;
    std::optional<TerminalDescription> description;
    bool lineMode;
  } cases[] = {
      {{{"TERM", "dumb"}}, dumb(), true},
      {{{"TERM", "printer"}}, dumb(), true},
      {{{"TERM", "vt100"}}, vt100(), false},
      // Without an entry, the environment's rule: only dumb, or no TERM at all.
      {{{"TERM", "printer"}}, std::nullopt, false},
      {{{"TERM", "dumb"}}, std::nullopt, true},
      {{}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment.empty() ? "(no TERM)" : c.environment.begin()->second);
    EXPECT_EQ(decideTerminalProfile(std::nullopt, lookupIn(c.environment), c.description).lineMode,
              c.lineMode);
  }
}

// Many terminals share xterm's description without keeping a scroll within left and right
// margins (they take CSI s for a cursor save): only those known to are trusted with them.
TEST(TerminalProfile, LeftAndRightMarginsOnlyWhereTheTerminalIsKnownToKeepThem) {
  const struct {
    Environment environment;
    bool margins;
  } cases[] = {
      {{{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}}, true},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}}, true},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "WezTerm"}}, true},
      {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7200"}}, false},
      {{{"TERM", "xterm-256color"}}, false},
      {{{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}}, false},
      {{{"TERM", "tmux-256color"}, {"XTERM_VERSION", "XTerm(379)"}}, false},
      // A pane that borrows the outside xterm's TERM, its XTERM_VERSION inherited.
      {{{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}, {"TMUX", "/tmp/t,1,0"}},
       false},
      {{{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}, {"STY", "1.pts-0.h"}}, false},
  };
  for (const auto& c : cases) {
    std::string named;
    for (const auto& [name, value] : c.environment) named += name + "=" + value + " ";
    SCOPED_TRACE(named);
    EXPECT_EQ(decideTerminalProfile(std::nullopt, lookupIn(c.environment), xterm())
                  .traits.leftRightMargins,
              c.margins);
  }
}

// The clipboard by OSC 52 only where the description has Ms or the terminal names itself as one
// that takes it unasked: an unknown terminal might print it, a multiplexer might not pass it on.
TEST(TerminalProfile, TheClipboardWhereTheDescriptionOrAKnownTerminalSaysSo) {
  TerminalDescription withMs = xterm();
  withMs.clipboard = true;
  const struct {
    Environment environment;
    std::optional<TerminalDescription> description;
    bool clipboard;
  } cases[] = {
      {{{"TERM", "xterm-256color"}}, withMs, true},
      {{{"TERM", "xterm"}}, xterm(), false},
      {{{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}}, std::nullopt, true},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "WezTerm"}}, xterm(), true},
      {{{"TERM", "foot"}}, xterm(), true},
      {{{"TERM", "alacritty"}}, xterm(), true},
      {{{"TERM", "xterm-256color"}, {"WT_SESSION", "1"}}, xterm(), true},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}}, xterm(), false},
      {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7200"}}, xterm(), false},
      {{{"TERM", "screen-256color"}, {"KITTY_WINDOW_ID", "1"}}, gnuScreen(), false},
      {{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/t,1,0"}}, withMs, true},
      {{{"TERM", "vt100"}}, vt100(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment.begin()->second + " " +
                 (c.environment.size() > 1 ? std::next(c.environment.begin())->first : ""));
    EXPECT_EQ(decideTerminalProfile(std::nullopt, lookupIn(c.environment), c.description)
                  .traits.clipboard,
              c.clipboard);
  }
}

}  // namespace
}  // namespace tindre::platform::vt
