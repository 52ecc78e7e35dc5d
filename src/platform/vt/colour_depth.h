#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tindre::platform::vt {

// How many colours the terminal shows: the exact 24-bit values, the 256-colour palette, the 16
// colours of SGR 30..37 and 90..97, or no colour sequence at all.
enum class ColourDepth { TrueColour, Palette256, Basic16, None };

// One environment variable's value, or nothing when it is unset: the host passes getenv, a test a
// table.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The depth the environment's conventions promise, decided once at start-up. NO_COLOR (set, not
// empty) wins; then what the terminal says of itself; a terminal nobody recognises gets 16.
ColourDepth decideColourDepth(const EnvironmentLookup& environment);
// The depth the environment names outright (NO_COLOR left aside): nothing where only the rule for
// a terminal nobody recognises would give 16.
std::optional<ColourDepth> namedColourDepth(const EnvironmentLookup& environment);

// Outside a multiplexer, the terminal names itself by a variable of its own (XTERM_VERSION,
// KITTY_WINDOW_ID, TERM_PROGRAM, ...) or by a TERM that only it uses.
bool terminalNamesItself(const EnvironmentLookup& environment);
// Inside tmux or GNU screen, which draw their own screen: TERM names one, or TMUX or STY is set.
bool insideMultiplexer(const EnvironmentLookup& environment);

// The text of the --colours= option: 24bit, 256, 16 or none; anything else is nothing.
std::optional<ColourDepth> parseColourDepth(std::string_view text);
// The option text that names a depth, so that the parse reads it back.
std::string_view colourDepthName(ColourDepth depth);

// The Linux virtual console (TERM linux, or one of its variants linux-*): its 16 colours can be
// set to any value.
bool isLinuxConsole(const EnvironmentLookup& environment);

// False for a terminal that cannot move its cursor (TERM=dumb, or no TERM and no terminal naming
// itself otherwise): such a terminal gets lines, not the grid.
bool canAddressCursor(const EnvironmentLookup& environment);

}  // namespace tindre::platform::vt
