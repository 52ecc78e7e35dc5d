// Which environments describe a terminal that can show the grid, and which get line mode.
#include "platform/vt/cursor_addressing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tindre::platform::vt {
namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

TEST(CursorAddressing, DumbOrNoTermGetsLineModeUnlessTheTerminalNamesItself) {
  struct Case {
    Environment environment;
    bool addresses;
  };
  const std::vector<Case> cases{
      {{{"TERM", "xterm-256color"}}, true},
      {{{"TERM", "linux"}}, true},
      {{{"TERM", "vt100"}}, true},
      {{{"TERM", "dumb"}}, false},
      {{{"TERM", "dumb"}, {"TERM_PROGRAM", "vscode"}}, false},  // TERM is what it says it is
      {{}, false},
      {{{"TERM", ""}}, false},
      {{{"TERM", ""}, {"VTE_VERSION", ""}}, false},  // an empty value names nothing
      {{{"TERM_PROGRAM", "Apple_Terminal"}}, true},
      {{{"VTE_VERSION", "7600"}}, true},
      {{{"XTERM_VERSION", "XTerm(390)"}}, true},
      {{{"KONSOLE_VERSION", "230401"}}, true},
      {{{"WT_SESSION", "1f2e"}}, true},
      {{{"KITTY_WINDOW_ID", "1"}}, true},
      {{{"COLORTERM", "truecolor"}}, false},  // says how many colours, not that it is a terminal
  };
  for (const Case& c : cases) {
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "='" + value + "' ";
    SCOPED_TRACE(described);
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(terminalAddressesCursor(lookup), c.addresses);
  }
}

}  // namespace
}  // namespace tindre::platform::vt
