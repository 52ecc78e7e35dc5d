// Whether a terminal gets the grid or line mode, from TERM and the variables terminals set.
#include "platform/vt/cursor_addressing.h"

#include <array>

namespace tindre::platform::vt {
namespace {

using namespace std::string_view_literals;

// Set by terminal emulators that move their cursor, whatever TERM says (or when it says nothing).
constexpr std::array selfNamingVariables{"TERM_PROGRAM"sv,    "VTE_VERSION"sv, "XTERM_VERSION"sv,
                                         "KONSOLE_VERSION"sv, "WT_SESSION"sv,  "KITTY_WINDOW_ID"sv};

}  // namespace

bool terminalAddressesCursor(
    const std::function<std::optional<std::string>(std::string_view name)>& environment) {
  const auto given = [&](std::string_view name) {
    const std::optional<std::string> value = environment(name);
    return value && !value->empty();  // an empty value names nothing
  };
  if (given("TERM")) return environment("TERM") != "dumb";
  for (const std::string_view name : selfNamingVariables)
    if (given(name)) return true;
  return false;
}

}  // namespace tindre::platform::vt
