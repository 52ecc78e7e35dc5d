// Standard error lands on the user's terminal: a name or an argument that holds control codes
// must not reach it as they are, or a file name could retitle, clear or reprogram that terminal.
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

// The bytes a terminal would act on: C0 controls but the line feed, DEL, and C1 in UTF-8.
std::string controlsIn(const std::string& text) {
  std::string found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) found += std::to_string(byte) + " ";
  }
  return found;
}

class CliMessageBytesTest : public CliRunTest {};

TEST_F(CliMessageBytesTest, ControlCodesInNamesAndArgumentsNeverReachStandardError) {
  // Sets the window title, clears the screen; a C1 CSI; a tab and a DEL.
  const std::string name = "a\x1b]0;owned\x07\x1b[2J\xC2\x9B\x31m\t\x7F.rom";
  writeImage(sampleImage(), name);
  struct Case {
    std::string what;
    std::vector<std::string> arguments;
    std::string input;
    int exitCode;
    std::string expected;  // a part of standard error that shows the name readably
  };
  const std::vector<Case> cases{
      {"summary of a run",
       {name, "2"},
       valueKeys(1),
       1,
       "tindre: a?]0;owned??[2J?1m??.rom creature 2"},
      {"summary of --set",
       {"--set", name, "2", "=", "=", "=", "=", "=", "=", "=", "1"},
       "",
       0,
       "?.rom creature 2"},
      {"backup in the summary",
       {"--set", "--backup", name, "2", "=", "=", "=", "=", "=", "=", "=", "1"},
       "",
       0,
       "; backup a?]0;owned??[2J?1m??.rom.bak)"},
      {"missing FILE", {name + "x", "2"}, "", 1, "?.romx: No such file or directory"},
      {"--show of a missing FILE", {"--show", name + "x"}, "", 1, "?.romx: "},
      {"--show CREATURES", {"--show", name, "1\x1b[2J"}, "", 2, "'1?[2J'"},
      {"--set value",
       {"--set", name, "2", "=", "=", "=", "=", "=", "=", "=", "1\x1b[2J"},
       "",
       1,
       "value 7 '1?[2J'"},
      {"--set creature",
       {"--set", name, "\x1b[2J", "=", "=", "=", "=", "=", "=", "=", "="},
       "",
       2,
       "creature '?[2J'"},
      {"unknown option", {"--\x1b[2J"}, "", 2, "'--?[2J'"},
      {"extra argument", {name, "2", "\x1b[2J"}, "", 2, "'?[2J'"},
  };
  for (const Case& c : cases) {
    const CliOutcome outcome = run(c.arguments, c.input);
    EXPECT_EQ(outcome.exitCode(), c.exitCode) << c.what << ": " << outcome.err;
    EXPECT_EQ(controlsIn(outcome.err), "") << c.what << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(c.expected), std::string::npos) << c.what << ": " << outcome.err;
  }
  // The file named is still the one reached.
  EXPECT_EQ(static_cast<unsigned char>(image(name)[recordOffset + 7]), 1);
}

// The same C1 controls as raw 8-bit bytes, which no UTF-8 character holds: CSI (0x9B) and NEL.
TEST_F(CliMessageBytesTest, RawEightBitControlsInNamesNeverReachStandardError) {
  const std::string name =
      "b\x9B"
      "2J\x85.rom";
  writeImage(sampleImage(), name);
  const std::vector<std::vector<std::string>> runs{
      {"--set", name, "2", "=", "=", "=", "=", "=", "=", "=", "1"},
      {name + "x", "2"},
      {"--show", name + "x"},
      {"--set", name + "x", "2", "=", "=", "=", "=", "=", "=", "=", "1"},
  };
  for (const auto& arguments : runs) {
    const CliOutcome outcome = run(arguments);
    EXPECT_EQ(outcome.err.find_first_of("\x9B\x85"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("b?2J?.rom"), std::string::npos) << outcome.err;
  }
}

}  // namespace
