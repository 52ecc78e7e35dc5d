// The summary on standard error: the old bytes and the bytes now in the file, how many were
// written and what ended the run; left out with --quiet and when the record was never shown.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

const std::string lead =
    "tindre: image.rom creature 2 at 0xAD4D: " + hexOf(originalRecord) + " -> ";

// After bytes were written, the line that puts them back, for the host file written: a name
// typed at the prompt is shaped and looked up, so it names the file the lookup reached.
const std::string undo = "undo: tindre --set image.rom 2 0x8E 0x41 0xD3 0x25 0x00 0x0A 0xFF 0x10\n";

class CliSummaryTest : public CliRunTest {};

TEST_F(CliSummaryTest, SaysWhatTheRunDid) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string input;
    std::string summary;
  };
  const std::vector<Case> cases{
      {"full run",
       {"image.rom", "2"},
       valueKeys(8),
       lead + "14 15 16 17 18 19 1A 1B (8 of 8 written)\n" + undo},
      {"typed name",
       {},
       "image.rom\r2\r" + valueKeys(8),
       lead + "14 15 16 17 18 19 1A 1B (8 of 8 written)\n" + undo},
      {"typed name that reached another spelling",
       {},
       "IMAGE.ROM\r2\r" + valueKeys(8),
       "tindre: IMAGE.ROM -> image.rom creature 2 at 0xAD4D: " + hexOf(originalRecord) +
           " -> 14 15 16 17 18 19 1A 1B (8 of 8 written)\n" + undo},
      // 300 is past a byte: the third value ends the run, its byte not written.
      {"error at the third value",
       {"image.rom", "2"},
       valueKeys(2) + "300\rk",
       lead + "14 15 D3 25 00 0A FF 10 (2 of 8 written; Illegal function call)\n" + undo},
      {"overflow at the first",
       {"image.rom", "2"},
       "k40000\rk",
       lead + "8E 41 D3 25 00 0A FF 10 (0 of 8 written; Overflow)\n"},
      // The input ends inside the fourth entry.
      {"input ends",
       {"image.rom", "2"},
       valueKeys(3) + "9",
       lead + "14 15 16 25 00 0A FF 10 (3 of 8 written; Input past end of file)\n" + undo},
      {"quiet", {"-q", "image.rom", "2"}, valueKeys(8), ""},
      {"quiet after an error", {"--quiet", "image.rom", "2"}, valueKeys(2) + "300\rk", ""},
      {"record never shown", {"image.rom"}, "", ""},
  };
  for (const Case& c : cases) {
    writeImage(sampleImage());
    const CliOutcome outcome = run(c.arguments, c.input);
    EXPECT_EQ(outcome.err, c.summary) << c.name;
    EXPECT_EQ(outcome.out.find("tindre:"), std::string::npos)
        << c.name << ": not in the transcript";
  }
}

// The same bytes the summary names are the ones in the file afterwards.
TEST_F(CliSummaryTest, NamesTheBytesThatAreInTheFile) {
  writeImage(sampleImage());
  const CliOutcome outcome = run({"image.rom", "2"}, "k255\rk&H7f\rk-0.4\rk");
  const std::string bytes = image().substr(recordOffset, 8);
  std::array<unsigned char, 8> now{};
  for (std::size_t k = 0; k < 8; ++k) now[k] = static_cast<unsigned char>(bytes[k]);
  EXPECT_EQ(hexOf(now), "FF 7F 00 25 00 0A FF 10");
  EXPECT_EQ(outcome.err.substr(0, lead.size() + hexOf(now).size()), lead + hexOf(now));
}

// What the file itself says, beside the record: the host file a typed name reached, a record past
// the end and how the file grew, a device's record.
TEST_F(CliSummaryTest, SaysWhatTheFileSaysOfTheWrite) {
  const std::string written = "14 15 16 17 18 19 1A 1B (8 of 8 written";
  const std::size_t recordEnd = recordOffset + 8;
  struct Case {
    std::string name;
    std::string image;  // written as image.rom first; nothing when empty
    std::string other;  // another file in the folder, with the image's bytes
    std::vector<std::string> arguments;
    std::string input;
    std::string summary;
  };
  const std::vector<Case> cases{
      {"a typed name that reached another spelling",
       sampleImage(),
       "",
       {},
       "IMAGE.ROM\r2\r" + valueKeys(8),
       "tindre: IMAGE.ROM -> image.rom creature 2 at 0xAD4D: " + hexOf(originalRecord) + " -> " +
           written + ")\n"},
      {"a typed name reaching a long name through its short form",
       "",
       "abcdefghijklXYZ",
       {},
       "abcdefghijkl\r2\r" + valueKeys(8),
       "tindre: abcdefghijkl -> abcdefghijklXYZ creature 2 at 0xAD4D: " + hexOf(originalRecord) +
           " -> " + written + ")\n"},
      {"a typed name in code page 437, shown as the prompt shows it",
       "",
       "\xC3\xA9.rom",
       {},
       "\x82.rom\r2\r" + valueKeys(8),
       "tindre: \xC3\xA9.rom creature 2 at 0xAD4D: " + hexOf(originalRecord) + " -> " + written +
           ")\n"},
      {"a missing file, created",
       "",
       "",
       {},
       "new.rom\r2\r" + valueKeys(8),
       "tindre: new.rom creature 2 at 0xAD4D: 00 00 00 00 00 00 00 00 (past the end of the file)"
       " -> " +
           written + "; the file grew from 0 to " + std::to_string(recordEnd) + " bytes)\n"},
      {"a record that runs past the end",
       sampleImage().substr(0, recordOffset + 4),
       "",
       {"image.rom", "2"},
       valueKeys(8),
       "tindre: image.rom creature 2 at 0xAD4D: 8E 41 D3 25 00 00 00 00 (past the end of the file)"
       " -> " +
           written + "; the file grew from " + std::to_string(recordOffset + 4) + " to " +
           std::to_string(recordEnd) + " bytes)\n"},
      {"--set --grow",
       sampleImage().substr(0, 100),
       "",
       {"--set", "--grow", "-q", "image.rom", "2", "20", "21", "22", "23", "24", "25", "26", "27"},
       "",
       ""},
      {"a device",
       "",
       "",
       {"/dev/null", "2"},
       valueKeys(8),
       "tindre: /dev/null creature 2, a device: 00 00 00 00 00 00 00 00 -> " + written + ")\n"},
      {"a device, --set",
       "",
       "",
       {"--set", "/dev/null", "2", "20", "21", "22", "23", "24", "25", "26", "27"},
       "",
       "tindre: /dev/null creature 2, a device: 00 00 00 00 00 00 00 00 -> " + written + ")\n"},
  };
  for (const Case& c : cases) {
    emptyWork();
    if (!c.image.empty()) writeImage(c.image);
    if (!c.other.empty()) writeImage(sampleImage(), c.other);
    const CliOutcome outcome = run(c.arguments, c.input);
    EXPECT_EQ(outcome.exitCode(), 0) << c.name;
    std::string err = outcome.err;
    if (const std::size_t undoLine = err.find("undo: "); undoLine != std::string::npos) {
      err.erase(undoLine);
    }
    EXPECT_EQ(err, c.summary) << c.name;
  }
}

// Another program at the file between two values: one that writes the record without asking for
// its lock, and one that saves a new file over the name. The summary tells what the file holds.
TEST_F(CliSummaryTest, SaysWhatAnotherProgramDidToTheFileMeanwhile) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> otherProgram;
    std::string ending;  // what the summary says after the count
    std::string secondByte;
  };
  const std::vector<Case> cases{
      {"a write that takes no lock",
       [](const fs::path& image) {
         std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(static_cast<std::streamoff>(recordOffset + 7));
         file.put('\x77');
       },
       "(2 of 8 written; the file holds other bytes than were written; Break)", "15"},
      {"a new file saved over the name",
       [](const fs::path& image) {
         std::ofstream(image.string() + ".new", std::ios::binary) << sampleImage();
         fs::rename(image.string() + ".new", image);
       },
       "(1 of 8 written; the file was replaced or removed meanwhile; Path/File access error)",
       "41"},
  };
  for (const Case& c : cases) {
    writeImage(sampleImage());
    auto tool = startInTerminal({"image.rom", "2"});
    ASSERT_TRUE(tool->waitForText(normalRow)) << c.name;
    tool->send(" ");
    ASSERT_TRUE(tool->waitForText(valuePrompts[0])) << c.name;
    tool->send("20\r");
    ASSERT_TRUE(tool->waitForText("done.")) << c.name;
    c.otherProgram(work / "image.rom");
    tool->send(" ");
    ASSERT_TRUE(tool->waitForText(valuePrompts[1])) << c.name;
    tool->send("21\r");
    ASSERT_TRUE(tool->waitFor([](const tindre::testing::VtermScreen& screen) {
      return screen.contains("Hit any key") || screen.contains(valuePrompts[2]) ||
             screen.rowText(14) == "done.";
    })) << c.name;
    // The key after "done.", then the break at the next prompt (the error report takes the key
    // and ends); the key that the break's report waits for comes once it is shown.
    tool->send(" \x03");
    tool->waitFor([](const tindre::testing::VtermScreen& screen) {
      return screen.contains("Break") || screen.contains("Hit any key");
    });
    int status = -1;
    for (int attempt = 0; attempt < 40 && status == -1; ++attempt) {
      tool->send(" ");  // keys pressed during the pause before the key wait do not count
      status = tool->waitExit(std::chrono::milliseconds(250));
    }
    const std::string bytes =
        "14 " + c.secondByte + " D3 25 00 0A FF " + (c.secondByte == "15" ? "77" : "10");
    EXPECT_NE(tool->transcript().find(lead + bytes + " " + c.ending), std::string::npos)
        << c.name << ": " << tool->transcript().substr(tool->transcript().rfind("tindre:"));
  }
}

}  // namespace
