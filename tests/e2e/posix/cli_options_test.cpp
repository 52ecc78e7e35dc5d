// --help, --version, usage errors and a FILE that is not there: answered before the terminal is
// touched, with their exit codes, and nothing created.
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

// One command line and all it must give. The exit codes fall in two groups besides 0: 2 for
// arguments that are refused as they stand, 1 for a FILE that cannot be used.
struct Answer {
  std::vector<std::string> arguments;
  int exitCode;
  // Empty stands for the help only where exitCode is 0; with a refusal it means that standard
  // output stays empty.
  std::string out;  // exact, or empty for "contains the help"
  std::string err;
};

// The help has to open with this line, not just hold it somewhere.
const std::string helpMarker = "Usage: tindre [OPTION]... [FILE [CREATURE]]";

const std::vector<Answer> answers{
    {{"--help"}, 0, "", ""},
    {{"-h"}, 0, "", ""},
    {{"-V"}, 0, "tindre " TINDRE_VERSION "\n", ""},
    {{"--version"}, 0, "tindre " TINDRE_VERSION "\n", ""},
    {{"--frob"}, 2, "", "tindre: unknown option '--frob'; see 'tindre --help'\n"},
    {{"-x", "image.rom"}, 2, "", "tindre: unknown option '-x'; see 'tindre --help'\n"},
    {{"image.rom", "2", "3"}, 2, "", "tindre: extra argument '3'; see 'tindre --help'\n"},
    {{"--set", "image.rom", "2"},
     2,
     "",
     "tindre: --set needs FILE, CREATURE and eight values; see 'tindre --help'\n"},
    {{"--backup"}, 2, "", "tindre: option '--backup' needs FILE; see 'tindre --help'\n"},
    {{"--colours=true"},
     2,
     "",
     "tindre: option '--colours' takes 24bit, 256, 16 or none, not 'true'; see 'tindre --help'\n"},
    {{"--s", "image.rom"},
     2,
     "",
     "tindre: option '--s' is ambiguous (--set, --show, --sprite, --scale); see 'tindre --help'\n"},
    // A bad creature: the same usage error for every command, checked before the file.
    {{"--show", "missing.rom", "0"},
     2,
     "",
     "tindre: creatures '0': not a number 1-32767 or a range of them such as 1-20; see 'tindre "
     "--help'\n"},
    {{"--set", "image.rom", "32768", "1", "2", "3", "4", "5", "6", "7", "8"},
     2,
     "",
     "tindre: creature '32768': not a number 1-32767; see 'tindre --help'\n"},
    {{"missing.rom"}, 1, "", "tindre: missing.rom: No such file or directory\n"},
    {{"missing.rom", "2"}, 1, "", "tindre: missing.rom: No such file or directory\n"},
    {{"--set", "missing.rom", "2", "1", "2", "3", "4", "5", "6", "7", "8"},
     1,
     "",
     "tindre: missing.rom: No such file or directory\n"},
    {{"."}, 1, "", "tindre: .: Is a directory\n"},
    {{"--backup", "/dev/null"}, 1, "", "tindre: /dev/null: a device has no content to back up\n"},
};

class CliOptionsTest : public CliRunTest {};

TEST_F(CliOptionsTest, AnsweredWithTheirExitCodesAndNothingElseDone) {
  // Written once for the whole table: every run must leave the folder and the image as they were,
  // which the end of the loop checks, so each case starts from the same state.
  writeImage(sampleImage());
  for (const Answer& a : answers) {
    std::string shown;
    for (const auto& s : a.arguments) shown += s + " ";
    // A whole session waits on standard input: a name, creature 2 and the values 20 to 27. A run
    // that wrongly went on to the prompts would have what it needs to change the image, and the
    // comparison below would show it.
    const CliOutcome outcome = run(a.arguments, "image.rom\r2\r" + valueKeys(8));
    EXPECT_TRUE(outcome.exitedWith(a.exitCode)) << shown << "status " << outcome.status;
    // "--frob" also has an empty out, but its status 2 sends it to the exact comparison.
    if (a.out.empty() && a.exitCode == 0) {
      // Searching backwards from position 0 can match only at the start, so any other place for
      // the marker gives npos.
      EXPECT_EQ(outcome.out.rfind(helpMarker, 0), 0u) << shown << outcome.out;
    } else {
      EXPECT_EQ(outcome.out, a.out) << shown;
    }
    EXPECT_EQ(outcome.err, a.err) << shown;
    // Catches a missing.rom made by opening it as well as a stray backup file.
    EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"}) << shown << "nothing created";
    EXPECT_EQ(image(), sampleImage()) << shown;
  }
}

TEST_F(CliOptionsTest, HelpIsTheManualInShortAndListsEveryOption) {
  const std::string help = run({"--help"}).out;
  for (const char* item : {"-h, --help", "-V, --version", "-q, --quiet", "--backup", "--set",
                           "CREATURE", "V0 V1 V2 V3 V4 V5 V6 V7", "Exit status"})
    EXPECT_NE(help.find(item), std::string::npos) << item;
}

// At a terminal: the answer is a plain line, with no mode switch, no escape sequence and the
// terminal's settings as they were.
TEST_F(CliOptionsTest, AtATerminalTheAnswersLeaveTheTerminalAlone) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    // One field serves both streams, since the help and the refusals alike appear on the terminal.
    std::string shown;
  };
  const std::vector<Case> cases{
      {{"--version"}, 0, "tindre " TINDRE_VERSION},
      {{"--help"}, 0, "2 usage error, 255 too little memory to start."},  // its last line
      {{"--frob"}, 2, "tindre: unknown option '--frob'; see 'tindre --help'"},
      {{"--colours"}, 2, "tindre: option '--colours' needs a value; see 'tindre --help'"},
      {{"missing.rom"}, 1, "tindre: missing.rom: No such file or directory"},
  };
  // No image is written in this test, so the folder must still be empty after the last case.
  for (const Case& c : cases) {
    auto tool = startInTerminal(c.arguments);
    const int status = tool->waitExit();
    // WEXITSTATUS means something only after a normal exit, so a tool ended by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status)) << c.shown;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.shown;
    EXPECT_TRUE(tool->screen().contains(c.shown)) << c.shown;
    // The transcript is searched, not the screen, because a sequence can leave the screen looking
    // untouched.
    EXPECT_EQ(tool->transcript().find('\x1b'), std::string::npos) << c.shown;
    EXPECT_FALSE(tool->screen().altScreen());
    EXPECT_TRUE(tindre::testing::sameTermios(tool->termiosNow(), tool->initialTermios()));
  }
  EXPECT_TRUE(workEntries().empty());
}

}  // namespace
