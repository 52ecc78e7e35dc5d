// FILE and CREATURE on the command line: the session runs as if they had been typed at the first
// two prompts, FILE reaching the host file it names as it stands.
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

// The whole transcript of a run that types the name, creature 2 and 20..27 at the prompts.
std::string fullTranscript(const std::string& typedName) {
  std::string t = "Tindari Pallete Editor\r\nby Jx-vorlund\r\nfile name?:" + typedName +
                  "\r\ntind:2\r\nnormal\r\n8E\r\n41\r\nD3\r\n25\r\nshiny\r\n0\r\nA\r\nFF\r\n10\r\n";
  for (int k = 0; k < 8; ++k)
    t += std::string(valuePrompts[k]) + "\r\n" + valueFor(k) + "\r\n\r\ndone.\r\n";
  return t + "you have used tindrel gold v2.10\r\n";
}

class CliFileTest : public CliRunTest {};

TEST_F(CliFileTest, WithoutArgumentsTheTranscriptIsUnchangedByteForByte) {
  writeImage(sampleImage());
  const CliOutcome outcome = run({}, "image.rom\r2\r" + valueKeys(8));
  EXPECT_TRUE(outcome.exitedWith(0));
  EXPECT_EQ(outcome.out, fullTranscript("image.rom"));
  EXPECT_EQ(image(), imageWith(sampleImage(), 8));
}

TEST_F(CliFileTest, FileAndCreatureGiveTheSameTranscriptAsTypingThem) {
  writeImage(sampleImage());
  const CliOutcome outcome = run({"image.rom", "2"}, valueKeys(8));
  EXPECT_TRUE(outcome.exitedWith(0));
  EXPECT_EQ(outcome.out, fullTranscript("image.rom"));
  EXPECT_EQ(image(), imageWith(sampleImage(), 8));
  EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"});
}

// A host name that is no 8.3 name, with blanks, in a folder of the same kind: typed, it would be
// shaped to "MY LONG .ROM"; given as FILE it is edited as it stands.
TEST_F(CliFileTest, ALongHostNameIsEditedAsItStands) {
  const std::string name = "ROM images/My Long Hack v2.rom";
  fs::create_directory(work / "ROM images");
  writeImage(sampleImage(), name);
  const CliOutcome outcome = run({name}, "2\r" + valueKeys(8));
  EXPECT_TRUE(outcome.exitedWith(0)) << outcome.out;
  EXPECT_EQ(outcome.out, fullTranscript(name));
  EXPECT_EQ(image(name), imageWith(sampleImage(), 8));
  std::vector<std::string> inFolder;
  for (const auto& entry : fs::directory_iterator(work / "ROM images"))
    inFolder.push_back(entry.path().filename().string());
  EXPECT_EQ(inFolder, std::vector<std::string>{"My Long Hack v2.rom"}) << "nothing shaped made";
}

// Two files that differ in the case of a letter: FILE names exactly one of them.
TEST_F(CliFileTest, FileIsNotFoldedToAnotherCase) {
  writeImage(sampleImage(), "image.rom");
  writeImage(sampleImage(), "Image.rom");
  writeImage(sampleImage(), "IMAGE.ROM");
  const CliOutcome outcome = run({"Image.rom", "2"}, valueKeys(8));
  EXPECT_TRUE(outcome.exitedWith(0));
  EXPECT_EQ(image("Image.rom"), imageWith(sampleImage(), 8));
  EXPECT_EQ(image("image.rom"), sampleImage());
  EXPECT_EQ(image("IMAGE.ROM"), sampleImage());
}

// A name the entry would cut at its comma is typed ahead in quotes, and still reaches the file.
TEST_F(CliFileTest, ANameWithACommaIsTypedAheadInQuotes) {
  const std::string name = "hack, final.rom";
  writeImage(sampleImage(), name);
  const CliOutcome outcome = run({name, "2"}, valueKeys(8));
  EXPECT_TRUE(outcome.exitedWith(0));
  EXPECT_EQ(outcome.out, fullTranscript("\"hack, final.rom\""));
  EXPECT_EQ(image(name), imageWith(sampleImage(), 8));
  EXPECT_EQ(workEntries(), std::vector<std::string>{name});
}

// What the font cannot show is a "?" at the prompt; the host file is still the one named.
TEST_F(CliFileTest, ANameOutsideTheFontShowsQuestionMarksAndStillOpens) {
  const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC.rom";
  writeImage(sampleImage(), name);
  const CliOutcome outcome = run({name, "2"}, valueKeys(8));
  EXPECT_TRUE(outcome.exitedWith(0));
  EXPECT_EQ(outcome.out, fullTranscript("??.rom"));
  EXPECT_EQ(image(name), imageWith(sampleImage(), 8));
}

TEST_F(CliFileTest, ARefusedCreatureIsAskedAgainAsAtThePrompt) {
  writeImage(sampleImage());
  struct Case {
    std::string creature;
    std::string shown;  // what follows the typed-ahead creature before the next "tind:"
  };
  const std::vector<Case> cases{
      {"0", "tind:0\r\nsory no go\r\ntind:2\r\n"},
      {"-5", "tind:-5\r\nsory no go\r\ntind:2\r\n"},
      {"12abc", "tind:12abc\r\n\r\nRedo from start\r\ntind:2\r\n"},
  };
  for (const Case& c : cases) {
    writeImage(sampleImage());
    const CliOutcome outcome = run({"image.rom", c.creature}, "2\r" + valueKeys(8));
    EXPECT_TRUE(outcome.exitedWith(0)) << c.creature;
    EXPECT_NE(outcome.out.find("file name?:image.rom\r\n" + c.shown + "normal\r\n"),
              std::string::npos)
        << c.creature << "\n"
        << outcome.out.substr(0, 200);
    EXPECT_EQ(image(), imageWith(sampleImage(), 8)) << c.creature;
  }
}

// At a terminal the answers go in ahead of the keys: the record comes up with nothing typed, and
// the summary stands on the shell's screen once the terminal is given back.
TEST_F(CliFileTest, AtATerminalTheRecordComesUpUntypedAndTheSummaryFollowsTheEnd) {
  writeImage(sampleImage());
  auto tool = startInTerminal({"image.rom", "2"}, 160);  // the summary on one row
  ASSERT_TRUE(tool->waitForText(normalRow));
  EXPECT_TRUE(tool->screen().altScreen());
  tool->send(" ");
  ASSERT_TRUE(tool->waitForText(valuePrompts[0]));
  tool->send("20\r");
  ASSERT_TRUE(tool->waitForText("done."));
  tool->send(" ");
  ASSERT_TRUE(tool->waitForText(valuePrompts[1]));
  tool->send("\x03");  // the break key at the entry, then any key at "Hit any key"
  ASSERT_TRUE(tool->waitForText("Hit any key"));
  int status = -1;
  for (int attempt = 0; attempt < 40 && status == -1; ++attempt) {
    tool->send("x");  // keys pressed during the pause before the key wait do not count
    status = tool->waitExit(std::chrono::milliseconds(250));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_FALSE(tool->screen().altScreen());
  EXPECT_TRUE(tindre::testing::sameTermios(tool->termiosNow(), tool->initialTermios()));
  EXPECT_TRUE(
      tool->screen().contains("tindre: image.rom creature 2 at 0xAD4D: 8E 41 D3 25 00 0A "
                              "FF 10 -> 14 41 D3 25 00 0A FF 10 (1 of 8 written; Break)"));
  EXPECT_EQ(image(), imageWith(sampleImage(), 1));
}

}  // namespace
