// --find and --diff through the built tool: what each exit status says, the note for an 8-bit
// colour, and the refusals before anything is read.
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

class CliFindDiffTest : public CliRunTest {
 protected:
  void SetUp() override {
    CliRunTest::SetUp();
    writeImage(sampleImage());
  }
};

TEST_F(CliFindDiffTest, EachOutcomeHasItsExitStatus) {
  std::string other = sampleImage();
  other[recordOffset + 3] = '\x7F';
  writeImage(other, "other.rom");
  // Creature 2's normal 1 is 0x418E, #736384. The image holds 2,647 records wholly: the lines are
  // as wide as those of --show over them.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // a part of standard output; empty: none at all
    std::string err;  // the whole of standard error
  } cases[] = {
      {{"--find=#736384", "image.rom"}, 0, "creature    2 at 0xAD4D: 8E 41 D3 25", ""},
      {{"--find=14,12,16", "image.rom", "2"}, 0, "creature 2 at 0xAD4D: 8E 41", ""},
      {{"--find=#736385", "image.rom", "1-3"},
       0,
       "creature 2 at 0xAD4D",
       "tindre: --find: #736385 -> #736384\n"},
      {{"--find=$0001", "image.rom"}, 1, "", ""},
      {{"--find=#736384", "missing.rom"},
       2,
       "",
       "tindre: missing.rom: No such file or directory\n"},
      {{"--find=#736384"}, 2, "", "tindre: --find needs FILE; see 'tindre --help'\n"},
      {{"--diff", "image.rom", "image.rom"}, 0, "", ""},
      {{"--diff", "image.rom", "other.rom"}, 1, "> creature    2 at 0xAD4D: 8E 41 D3 7F", ""},
      {{"--diff", "image.rom", "other.rom", "3-9"}, 0, "", ""},
      {{"--diff", "image.rom", "missing.rom"},
       2,
       "",
       "tindre: missing.rom: No such file or directory\n"},
      {{"--diff", "image.rom"}, 2, "", "tindre: --diff needs two files; see 'tindre --help'\n"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    const CliOutcome outcome = run(c.arguments);
    EXPECT_TRUE(outcome.exitedWith(c.status)) << shown << outcome.exitCode() << outcome.err;
    if (c.out.empty()) {
      EXPECT_EQ(outcome.out, "") << shown;
    } else {
      EXPECT_NE(outcome.out.find(c.out), std::string::npos) << shown << outcome.out;
    }
    EXPECT_EQ(outcome.err, c.err) << shown;
  }
  EXPECT_EQ(image(), sampleImage()) << "nothing is written";
}

}  // namespace
