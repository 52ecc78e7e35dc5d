// The terminfo entries the display reads, through the real library and the real database (the
// entries of ncurses-base), and one entry of a test's own, compiled with tic.
#include "platform/posix/terminal_description.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/scratch_folder.h"

namespace tindre::platform::posix {
namespace {

using vt::TerminalDescription;

// What the display needs of an entry, in one line, so that a table shows a failing entry whole.
std::string summary(const TerminalDescription& d) {
  std::string text = "colours " + std::to_string(d.colours);
  const auto flag = [&text](bool on, const char* name) {
    if (on) text += std::string(" ") + name;
  };
  flag(d.directColour, "direct");
  flag(d.cursorAddressing, "cup");
  flag(d.alternateScreen, "smcup");
  flag(d.scrollRegion, "csr");
  flag(d.scrollUpByCount, "indn");
  flag(d.deleteInsertLine, "dl/il");
  flag(d.backColourErase, "bce");
  flag(d.cursorVisibility, "civis");
  flag(d.cursorShapes, "Ss");
  flag(d.bracketedPaste, "BE");
  flag(d.saveRestoreCursor, "sc/rc");
  return text;
}

// The database's entries as infocmp shows them (ncurses 6.4).
TEST(TerminalDescription, TheSystemEntriesSayWhatEachTerminalHas) {
  const struct {
    const char* term;
    const char* expected;
  } cases[] = {
      {"xterm", "colours 8 cup smcup csr indn dl/il bce civis Ss BE sc/rc"},
      {"xterm-256color", "colours 256 cup smcup csr indn dl/il bce civis Ss BE sc/rc"},
      {"linux", "colours 8 cup csr dl/il bce civis sc/rc"},
      {"vt100", "colours -1 cup csr sc/rc"},
      {"vt220", "colours -1 cup csr dl/il civis sc/rc"},
      {"screen", "colours 8 cup smcup csr indn dl/il civis sc/rc"},
      {"dumb", "colours -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    const std::optional<TerminalDescription> read = readTerminalDescription(c.term);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(summary(*read), c.expected);
  }
}

TEST(TerminalDescription, ATerminalWithoutAnEntryHasNone) {
  for (const char* term : {"no-such-terminal-anywhere", "", "../../etc/passwd", "x/y"}) {
    SCOPED_TRACE(term);
    EXPECT_FALSE(readTerminalDescription(term).has_value());
  }
}

// An entry of the test's own, found through TERMINFO as the library finds it: the direct-colour
// flag and the extended capabilities are read by name.
TEST(TerminalDescription, AnEntryInTerminfoIsReadWithItsExtendedCapabilities) {
  testing::ScratchFolder folder;
  ASSERT_TRUE(folder.made()) << folder.whyNot();
  const std::string source = (folder.path() / "test.ti").string();
  std::ofstream(source) << "tindre-test|a terminal of the tests,\n"
                           "\tRGB, bce, colors#0x1000000,\n"
                           "\tcup=\\E[%i%p1%d;%p2%dH, csr=\\E[%i%p1%d;%p2%dr,\n"
                           "\tSs=\\E[%p1%d q, BE=\\E[?2004h,\n";
  const std::string database = (folder.path() / "terminfo").string();
  const std::string command = "tic -x -o " + database + " " + source + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const char* before = ::getenv("TERMINFO");
  const std::optional<std::string> saved =
      before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("TERMINFO", database.c_str(), 1);
  const std::optional<TerminalDescription> read = readTerminalDescription("tindre-test");
  if (saved)
    ::setenv("TERMINFO", saved->c_str(), 1);
  else
    ::unsetenv("TERMINFO");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(summary(*read), "colours 16777216 direct cup csr bce Ss BE");
}

}  // namespace
}  // namespace tindre::platform::posix
