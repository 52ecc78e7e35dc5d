// The colour depth a terminal gets, decided once from what its environment says of it.
#include "platform/vt/colour_depth.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

namespace tindre::platform::vt {
namespace {

using namespace std::string_view_literals;

// The first VTE release with 24-bit colour (0.36).
constexpr std::uint64_t firstTrueColourVte = 3600;

constexpr std::array trueColourPrograms{"iTerm.app"sv, "WezTerm"sv, "vscode"sv};
constexpr std::array trueColourTerms{"xterm-kitty"sv, "alacritty"sv, "foot"sv};
// Variables a 24-bit terminal sets to name itself; their value does not matter.
constexpr std::array selfNamingVariables{"XTERM_VERSION"sv, "KONSOLE_VERSION"sv, "WT_SESSION"sv,
                                         "KITTY_WINDOW_ID"sv};

template <std::size_t N>
bool isOneOf(std::string_view text, const std::array<std::string_view, N>& choices) {
  for (const std::string_view choice : choices)
    if (text == choice) return true;
  return false;
}

// Set and not empty: an empty value names nothing, as NO_COLOR's convention has it.
std::optional<std::string> given(const EnvironmentLookup& environment, std::string_view name) {
  std::optional<std::string> value = environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

bool isSet(const EnvironmentLookup& environment, std::string_view name) {
  return given(environment, name).has_value();
}

bool atLeast(std::string_view digits, std::uint64_t least) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (end != digits.data() + digits.size()) return false;
  if (error == std::errc::result_out_of_range) return true;  // all digits, and more than fits
  return error == std::errc{} && number >= least;
}

// A multiplexer draws its own screen; what its outer terminal named itself says nothing of that.
bool isMultiplexer(std::string_view term) {
  return term.starts_with("screen") || term.starts_with("tmux");
}

// The terminal names itself, by a variable of its own or by its TERM.
bool namesTrueColourTerminal(const EnvironmentLookup& environment, std::string_view term) {
  for (const std::string_view name : selfNamingVariables)
    if (isSet(environment, name)) return true;
  if (const auto vte = given(environment, "VTE_VERSION"); vte && atLeast(*vte, firstTrueColourVte))
    return true;
  if (const auto program = given(environment, "TERM_PROGRAM");
      program && isOneOf(*program, trueColourPrograms))
    return true;
  return isOneOf(term, trueColourTerms);
}

bool saysTrueColour(const EnvironmentLookup& environment, std::string_view term) {
  if (const auto colourTerm = given(environment, "COLORTERM");
      colourTerm && (*colourTerm == "truecolor" || *colourTerm == "24bit"))
    return true;
  if (term.ends_with("-direct")) return true;
  return !isMultiplexer(term) && namesTrueColourTerminal(environment, term);
}

// 256colour terminfo names spell it "256color"; "256colour" is accepted as well.
bool saysPalette256(const EnvironmentLookup& environment, std::string_view term) {
  if (term.find("256col") != std::string_view::npos) return true;
  // A multiplexer has the 256 colours whatever is outside it; 24-bit it passes on only when set up
  // to, and COLORTERM (read above) then says so.
  if (isMultiplexer(term)) return true;
  if (given(environment, "TERM_PROGRAM") == "Apple_Terminal") return true;
  return term.starts_with("xterm");
}

constexpr std::array<std::pair<std::string_view, ColourDepth>, 4> depthNames{{
    {"24bit", ColourDepth::TrueColour},
    {"256", ColourDepth::Palette256},
    {"16", ColourDepth::Basic16},
    {"none", ColourDepth::None},
}};

}  // namespace

ColourDepth decideColourDepth(const EnvironmentLookup& environment) {
  if (isSet(environment, "NO_COLOR")) return ColourDepth::None;
  // linux, vt220, ansi, cons25 and every terminal not named.
  return namedColourDepth(environment).value_or(ColourDepth::Basic16);
}

std::optional<ColourDepth> namedColourDepth(const EnvironmentLookup& environment) {
  const std::string term = given(environment, "TERM").value_or("");
  if (saysTrueColour(environment, term)) return ColourDepth::TrueColour;
  if (saysPalette256(environment, term)) return ColourDepth::Palette256;
  if (isLinuxConsole(environment)) return ColourDepth::Basic16;
  return std::nullopt;
}

bool terminalNamesItself(const EnvironmentLookup& environment) {
  const std::string term = given(environment, "TERM").value_or("");
  return !isMultiplexer(term) && namesTrueColourTerminal(environment, term);
}

bool insideMultiplexer(const EnvironmentLookup& environment) {
  // A pane's TERM is often set to the terminal outside (a common setting); tmux and GNU screen
  // name themselves to what runs in them by TMUX and STY all the same.
  return isMultiplexer(given(environment, "TERM").value_or("")) || isSet(environment, "TMUX") ||
         isSet(environment, "STY");
}

std::optional<ColourDepth> parseColourDepth(std::string_view text) {
  for (const auto& [name, depth] : depthNames)
    if (text == name) return depth;
  return std::nullopt;
}

std::string_view colourDepthName(ColourDepth depth) {
  for (const auto& [name, named] : depthNames)
    if (named == depth) return name;
  return {};
}

bool isLinuxConsole(const EnvironmentLookup& environment) {
  const std::string term = given(environment, "TERM").value_or("");
  return term == "linux" || term.starts_with("linux-");
}

bool canAddressCursor(const EnvironmentLookup& environment) {
  const std::optional<std::string> term = given(environment, "TERM");
  if (term) return *term != "dumb";
  // No TERM at all: only a terminal that names itself is known to move its cursor.
  for (const std::string_view name : selfNamingVariables)
    if (isSet(environment, name)) return true;
  return isSet(environment, "TERM_PROGRAM") || isSet(environment, "VTE_VERSION");
}

}  // namespace tindre::platform::vt
