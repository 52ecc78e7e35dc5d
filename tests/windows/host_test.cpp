// The colours the Windows console's grid is drawn in.
#include "platform/windows/console_display.h"

#include <gtest/gtest.h>

namespace tindre::platform::windows {
namespace {

using vt::ColourDepth;

// An asked depth is taken before NO_COLOR is looked at: with "1" set, asking for Basic16 gives
// Basic16, and asking for nothing gives None. NO_COLOR's value is passed in as an argument, so the
// rows need not change the environment.
TEST(ConsoleColoursTest, TheDepthAskedForElseNoneForNoColorElseTwentyFourBits) {
  struct Case {
    const char* what;
    std::optional<ColourDepth> asked;
    std::optional<std::string> noColor;
    ColourDepth expected;
  };
  const Case cases[] = {
      {"nothing asked, nothing set", std::nullopt, std::nullopt, ColourDepth::TrueColour},
      {"NO_COLOR set", std::nullopt, "1", ColourDepth::None},
      {"NO_COLOR empty names nothing", std::nullopt, "", ColourDepth::TrueColour},
      {"asked for 256", ColourDepth::Palette256, std::nullopt, ColourDepth::Palette256},
      {"asked for 16 with NO_COLOR set", ColourDepth::Basic16, "1", ColourDepth::Basic16},
      {"asked for 24-bit with NO_COLOR set", ColourDepth::TrueColour, "1", ColourDepth::TrueColour},
  };
  for (const Case& c : cases) {
    const vt::DisplayColours colours = consoleColours(c.asked, c.noColor);
    EXPECT_EQ(colours.depth, c.expected) << c.what;
    // These two answers must not vary with the depth, so they are checked for every row, the one
    // without colour included.
    EXPECT_FALSE(colours.setsConsolePalette) << c.what << ": the console's palette is its own";
    EXPECT_TRUE(colours.erasesInBackground) << c.what;
  }
}

}  // namespace
}  // namespace tindre::platform::windows
