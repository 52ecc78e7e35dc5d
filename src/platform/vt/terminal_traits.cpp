// What each terminal gets, from its description and what the environment says of it.
#include "platform/vt/terminal_traits.h"

#include <string>

namespace tindre::platform::vt {
namespace {

ColourDepth describedDepth(const TerminalDescription& description) {
  if (description.directColour) return ColourDepth::TrueColour;
  if (description.colours >= 256) return ColourDepth::Palette256;
  if (description.colours >= 8) return ColourDepth::Basic16;
  return ColourDepth::None;
}

// The enumeration runs from the most colours to none.
bool richer(ColourDepth a, ColourDepth b) {
  return static_cast<int>(a) < static_cast<int>(b);
}

bool isSet(const EnvironmentLookup& environment, std::string_view name) {
  const std::optional<std::string> value = environment(name);
  return value && !value->empty();
}

ColourDepth decideDepth(const EnvironmentLookup& environment,
                        const std::optional<TerminalDescription>& description) {
  if (isSet(environment, "NO_COLOR")) return ColourDepth::None;
  const std::optional<ColourDepth> named = namedColourDepth(environment);
  if (!description) return named.value_or(ColourDepth::Basic16);
  const ColourDepth described = describedDepth(*description);
  return named && richer(*named, described) ? *named : described;
}

// Only a real xterm, iTerm2 and WezTerm are known to keep scrolling within left and right
// margins; many terminals that share xterm's description do not, and would take CSI s for a
// cursor save.
bool knownLeftRightMargins(const EnvironmentLookup& environment) {
  if (insideMultiplexer(environment)) return false;
  if (isSet(environment, "XTERM_VERSION")) return true;
  const std::string program = environment("TERM_PROGRAM").value_or("");
  return program == "iTerm.app" || program == "WezTerm";
}

// The terminals that take OSC 52 as it comes, without a setting first: kitty, WezTerm, foot,
// Alacritty and Windows Terminal. (iTerm2 asks for a setting; VTE and Konsole ignore it.)
bool knownClipboard(const EnvironmentLookup& environment) {
  if (insideMultiplexer(environment)) return false;
  const std::string term = environment("TERM").value_or("");
  const std::string program = environment("TERM_PROGRAM").value_or("");
  return isSet(environment, "KITTY_WINDOW_ID") || term == "xterm-kitty" || program == "WezTerm" ||
         term == "foot" || term.starts_with("foot-") || term == "alacritty" ||
         isSet(environment, "WT_SESSION");
}

TerminalTraits describedTraits(const TerminalDescription& d, bool namesItself) {
  TerminalTraits traits;
  // A terminal that names itself is one of today's emulators, which all have these.
  traits.alternateScreen = d.alternateScreen || namesItself;
  traits.scrollRegion = d.scrollRegion || namesItself;
  traits.scrollUpByCount = d.scrollUpByCount || namesItself;
  traits.deleteInsertLine = d.deleteInsertLine || namesItself;
  traits.cursorVisibility = d.cursorVisibility || namesItself;
  traits.cursorShapes = d.cursorShapes || namesItself;
  traits.bracketedPaste = d.bracketedPaste || namesItself;
  traits.saveRestoreCursor = d.saveRestoreCursor || namesItself;
  traits.eraseCharacters = d.eraseCharacters;
  traits.repeatCharacter = d.repeatCharacter;
  return traits;
}

}  // namespace

TerminalProfile decideTerminalProfile(std::optional<ColourDepth> asked,
                                      const EnvironmentLookup& environment,
                                      const std::optional<TerminalDescription>& description) {
  TerminalProfile profile;
  const ColourDepth depth = asked ? *asked : decideDepth(environment, description);
  const bool namesItself = terminalNamesItself(environment);
  profile.lineMode =
      description ? !description->cursorAddressing && !namesItself : !canAddressCursor(environment);
  const std::string term = environment("TERM").value_or("");
  // tmux may call itself screen too, and names itself by TMUX; it erases in the background in
  // force, whatever its description says.
  const bool tmux = isSet(environment, "TMUX") || term.starts_with("tmux");
  const bool gnuScreen = term.starts_with("screen") && !tmux;
  const bool erases = !description || description->backColourErase || tmux || namesItself;
  profile.colours = {depth, depth == ColourDepth::Basic16 && isLinuxConsole(environment),
                     depth == ColourDepth::None || (!gnuScreen && erases)};
  if (description) profile.traits = describedTraits(*description, namesItself);
  // A multiplexer's own descriptions have neither; one that a multiplexer's pane borrows (TERM set
  // to the terminal outside, a common setting) describes the terminal, not the multiplexer, which
  // may not take them: tmux 3.3 drops CSI n b after a character of more than one byte.
  if (insideMultiplexer(environment))
    profile.traits.eraseCharacters = profile.traits.repeatCharacter = false;
  profile.traits.leftRightMargins =
      profile.traits.scrollRegion && knownLeftRightMargins(environment);
  profile.traits.clipboard = (description && description->clipboard) || knownClipboard(environment);
  return profile;
}

}  // namespace tindre::platform::vt
