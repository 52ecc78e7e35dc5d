// The terminfo entries the display reads, through the real library and the real database (the
// entries of ncurses-base), and one entry of a test's own, compiled with tic.
#include "platform/posix/terminal_description.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/scoped_environment.h"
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
  flag(d.eraseCharacters, "ech");
  flag(d.repeatCharacter, "rep");
  return text;
}

// A terminfo of the test's own: TERMINFO and HOME lead to a scratch folder, so that neither the
// user's ~/.terminfo nor a TERMINFO of their shell changes what the system entries say; entries
// compiled with tic go there.
class OwnTerminfo {
 public:
  OwnTerminfo() {
    EXPECT_TRUE(folder_.made()) << folder_.whyNot();
    database_ = (folder_.path() / "terminfo").string();
    environment_.set("HOME", folder_.path().string());
    environment_.set("TERMINFO", database_);
  }
  std::optional<TerminalDescription> compiled(const std::string& entry,
                                              const std::string& name) const {
    const std::string source = (folder_.path() / (name + ".ti")).string();
    std::ofstream(source) << entry;
    const std::string command = "tic -x -o " + database_ + " " + source + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readTerminalDescription(name);
  }

 private:
  testing::ScratchFolder folder_;
  testing::ScopedEnvironment environment_;
  std::string database_;
};

// The database's entries as infocmp shows them (ncurses 6.4).
TEST(TerminalDescription, TheSystemEntriesSayWhatEachTerminalHas) {
  const struct {
    const char* term;
    const char* expected;
  } cases[] = {
      {"xterm", "colours 8 cup smcup csr indn dl/il bce civis Ss BE sc/rc ech rep"},
      {"xterm-256color", "colours 256 cup smcup csr indn dl/il bce civis Ss BE sc/rc ech rep"},
      {"linux", "colours 8 cup csr dl/il bce civis sc/rc ech"},
      {"vt100", "colours -1 cup csr sc/rc"},
      {"vt220", "colours -1 cup csr dl/il civis sc/rc ech"},
      {"screen", "colours 8 cup smcup csr indn dl/il civis sc/rc"},
      {"dumb", "colours -1"},
  };
  const OwnTerminfo own;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    const std::optional<TerminalDescription> read = readTerminalDescription(c.term);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(summary(*read), c.expected);
  }
}

TEST(TerminalDescription, ATerminalWithoutAnEntryHasNone) {
  const OwnTerminfo own;
  for (const char* term : {"no-such-terminal-anywhere", "", "../../etc/passwd", "x/y"}) {
    SCOPED_TRACE(term);
    EXPECT_FALSE(readTerminalDescription(term).has_value());
  }
}

// Entries of the test's own, compiled with tic and found through TERMINFO as the library finds
// them: the direct-colour flag and the extended capabilities are read by name; 2^24 colours are
// direct colour without the flag, one fewer are not; line editing needs both dl1 and il1.
TEST(TerminalDescription, AnEntryInTerminfoIsReadWithItsExtendedCapabilities) {
  const struct {
    const char* capabilities;
    const char* expected;
  } cases[] = {
      {"RGB, bce, colors#0x1000000,\n\tcup=\\E[%i%p1%d;%p2%dH, csr=\\E[%i%p1%d;%p2%dr,\n"
       "\tSs=\\E[%p1%d q, BE=\\E[?2004h,",
       "colours 16777216 direct cup csr bce Ss BE"},
      {"colors#0x1000000, cup=\\E[%i%p1%d;%p2%dH,", "colours 16777216 direct cup"},
      {"colors#0xFFFFFF, cup=\\E[%i%p1%d;%p2%dH,", "colours 16777215 cup"},
      {"colors#256, cup=\\E[%i%p1%d;%p2%dH, dl1=\\E[M,", "colours 256 cup"},
      {"colors#256, cup=\\E[%i%p1%d;%p2%dH, il1=\\E[L,", "colours 256 cup"},
      {"colors#256, cup=\\E[%i%p1%d;%p2%dH, dl1=\\E[M, il1=\\E[L,", "colours 256 cup dl/il"},
      {"colors#8, cup=\\E[%i%p1%d;%p2%dH, ech=\\E[%p1%dX, rep=%p1%c\\E[%p2%{1}%-%db,",
       "colours 8 cup ech rep"},
  };
  const OwnTerminfo own;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capabilities);
    const std::string name = "tindre-test-" + std::to_string(++n);
    const std::optional<TerminalDescription> read =
        own.compiled(name + "|a terminal of the tests,\n\t" + c.capabilities + "\n", name);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(summary(*read), c.expected);
  }
}

}  // namespace
}  // namespace tindre::platform::posix
