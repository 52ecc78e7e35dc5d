// The batch form: every value checked before a byte is written, "=" keeping its byte.
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

// The summary up to its arrow. Each test adds the bytes the file should hold afterwards and the
// count of those written.
const std::string lead =
    "tindre: image.rom creature 2 at 0xAD4D: " + hexOf(originalRecord) + " -> ";

// Options go between --set and the file name: values 20 to 27 with {"--backup"} give --set
// --backup image.rom 2 20 ... 27. File and creature are fixed, so a test of another creature
// builds its own list.
std::vector<std::string> setArguments(std::vector<std::string> values,
                                      std::vector<std::string> options = {}) {
  std::vector<std::string> arguments{"--set"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), {"image.rom", "2"});
  arguments.insert(arguments.end(), values.begin(), values.end());
  return arguments;
}

// The line after the summary that puts creature 2's old bytes back.
const std::string undo = "undo: tindre --set image.rom 2 0x8E 0x41 0xD3 0x25 0x00 0x0A 0xFF 0x10\n";

class CliSetTest : public CliRunTest {};

TEST_F(CliSetTest, WritesTheEightBytesWithoutTheGrid) {
  writeImage(sampleImage());
  // The values are 20 to 27 in several notations: &H15 is 21, 2.2e1 is 22, and 27.4 is rounded to
  // 27, which the summary shows as 1B.
  const CliOutcome outcome =
      run(setArguments({"20", "&H15", "2.2e1", "23", "24", "25", "26", "27.4"}));
  EXPECT_TRUE(outcome.exitedWith(0));
  EXPECT_EQ(outcome.out, "") << "no grid, no transcript";
  EXPECT_EQ(outcome.err, lead + "14 15 16 17 18 19 1A 1B (8 of 8 written)\n" + undo);
  EXPECT_EQ(image(), imageWith(sampleImage(), 8));
}

// Values are counted from 0 in the messages, so the fifth is "value 4". Four good values stand
// before it: a tool that wrote each one as it was checked would already have changed bytes 0 to 3.
TEST_F(CliSetTest, ABadFifthValueWritesNothing) {
  struct Case {
    std::string value;
    std::string refusal;
  };
  // 300 and 40000 are both too large for a byte, yet each has its own message. The empty value is
  // refused rather than taken as 0 or as "=".
  const std::vector<Case> cases{
      {"300", "tindre: value 4 '300': Illegal function call\n"},
      {"40000", "tindre: value 4 '40000': Overflow\n"},
      {"-1", "tindre: value 4 '-1': Illegal function call\n"},
      {"1x", "tindre: value 4 '1x': Redo from start\n"},
      {"", "tindre: value 4 '': empty (0 is written as 0, and = keeps the byte)\n"},
  };
  for (const Case& c : cases) {
    writeImage(sampleImage());
    // With --backup given, the check of the folder below also proves that the values are checked
    // before the copy is made.
    const CliOutcome outcome =
        run(setArguments({"20", "21", "22", "23", c.value, "25", "26", "27"}, {"--backup"}));
    EXPECT_TRUE(outcome.exitedWith(1)) << c.value;
    EXPECT_EQ(outcome.err, c.refusal);
    EXPECT_EQ(image(), sampleImage()) << c.value;
    EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"}) << "no backup either";
  }
}

// A bad creature is a usage error, as for every command, and names the numbers that are taken.
TEST_F(CliSetTest, ARefusedCreatureWritesNothing) {
  writeImage(sampleImage());
  // Eight good values leave the creature as the only reason to refuse. The exit code is then 2,
  // where a bad value gives 1.
  const std::vector<std::string> values(8, "1");
  for (const std::string creature : {"0", "x", "40000"}) {
    std::vector<std::string> arguments{"--set", "image.rom", creature};
    arguments.insert(arguments.end(), values.begin(), values.end());
    const CliOutcome outcome = run(arguments);
    EXPECT_TRUE(outcome.exitedWith(2)) << creature;
    EXPECT_EQ(outcome.err,
              "tindre: creature '" + creature + "': not a number 1-32767; see 'tindre --help'\n");
    EXPECT_EQ(image(), sampleImage());
  }
}

TEST_F(CliSetTest, EqualsKeepsAByte) {
  writeImage(sampleImage());
  // Only the values given are counted, not the bytes kept: 21, 23, 25 and 27 land on the odd
  // places as 15, 17, 19 and 1B, hence 4 of 8. The undo line still names all eight old bytes.
  const CliOutcome outcome = run(setArguments({"=", "21", "=", "23", "=", "25", "=", "27"}));
  EXPECT_TRUE(outcome.exitedWith(0));
  EXPECT_EQ(outcome.err, lead + "8E 15 D3 17 00 19 FF 1B (4 of 8 written)\n" + undo);
  std::string expected = sampleImage();
  for (int k = 1; k < 8; k += 2) expected[recordOffset + k] = static_cast<char>(20 + k);
  EXPECT_EQ(image(), expected);
}

// "=" writes nothing at all: with every byte kept, an image its user may only read is no error.
TEST_F(CliSetTest, KeepingEveryByteNeedsNoWrite) {
  writeImage(sampleImage());
  // Mode 0644 lets everyone read but only the owner write. The second run proves that a write is
  // refused under these conditions, so the first succeeds only because it tries none.
  fs::permissions(work / "image.rom", fs::perms(0644));
  const CliOutcome kept = run(setArguments(std::vector<std::string>(8, "=")), "", dropRoot);
  EXPECT_TRUE(kept.exitedWith(0)) << kept.err;
  // With no byte written there is nothing to put back, so no undo line follows, here or after the
  // refused write.
  EXPECT_EQ(kept.err, lead + hexOf(originalRecord) + " (0 of 8 written)\n");
  const CliOutcome refused =
      run(setArguments({"=", "=", "=", "1", "=", "=", "=", "="}), "", dropRoot);
  EXPECT_TRUE(refused.exitedWith(1));
  EXPECT_EQ(refused.err, "tindre: Path/File access error\n" + lead + hexOf(originalRecord) +
                             " (0 of 8 written; Path/File access error)\n");
  EXPECT_EQ(image(), sampleImage());
}

TEST_F(CliSetTest, ARecordNotWhollyInsideTheFileIsWrittenOnlyWithGrow) {
  const std::size_t recordEnd = recordOffset + 8;
  struct Case {
    std::string label;
    std::size_t size;
    bool grow;
    int exitCode;
    std::size_t sizeAfter;
  };
  // The sizes sit on both sides of the limit: a file of recordEnd bytes holds the record's last
  // byte at recordEnd - 1, and one byte less is already too short. With --grow the file ends
  // exactly where the record does, with nothing added after it.
  const std::vector<Case> cases{
      {"ends at the end of the file", recordEnd, false, 0, recordEnd},
      {"its last byte past the end", recordEnd - 1, false, 1, recordEnd - 1},
      {"wholly past the end", 100, false, 1, 100},
      {"an empty file", 0, false, 1, 0},
      {"its last byte past the end, --grow", recordEnd - 1, true, 0, recordEnd},
      {"wholly past the end, --grow", 100, true, 0, recordEnd},
  };
  for (const Case& c : cases) {
    const std::string before = sampleImage().substr(0, c.size);
    writeImage(before);
    const CliOutcome outcome =
        run(setArguments({"20", "21", "22", "23", "24", "25", "26", "27"},
                         c.grow ? std::vector<std::string>{"--grow"} : std::vector<std::string>{}));
    EXPECT_EQ(outcome.exitCode(), c.exitCode) << c.label << ": " << outcome.err;
    EXPECT_EQ(image().size(), c.sizeAfter) << c.label;
    if (c.exitCode == 0) {
      // The text from recordOffset to the end of the file is compared, so a byte left after the
      // record would fail too.
      EXPECT_EQ(image().substr(recordOffset), "\x14\x15\x16\x17\x18\x19\x1A\x1B") << c.label;
    } else {
      EXPECT_EQ(image(), before) << c.label << ": nothing written";
      // This refusal comes alone, without the summary line that a failed write gives, and names
      // the size of the file as it was found.
      EXPECT_EQ(outcome.err,
                "tindre: image.rom: the record of creature 2 at 0xAD4D ends past the "
                "end of the file (" +
                    std::to_string(c.size) +
                    " bytes); nothing written (--grow lengthens the file)\n")
          << c.label;
    }
  }
}

TEST_F(CliSetTest, BackupAndQuietWorkHereToo) {
  writeImage(sampleImage());
  const CliOutcome outcome =
      run(setArguments({"20", "21", "22", "23", "24", "25", "26", "27"}, {"--backup", "-q"}));
  EXPECT_TRUE(outcome.exitedWith(0));
  // -q silences the summary and the undo line together, and the backup is made without a word. The
  // copy must hold the bytes from before the write.
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(image("image.rom.bak"), sampleImage());
  EXPECT_EQ(image(), imageWith(sampleImage(), 8));
}

}  // namespace
