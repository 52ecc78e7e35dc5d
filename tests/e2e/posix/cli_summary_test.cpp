// The summary on standard error: the old bytes and the bytes now in the file, how many were
// written and what ended the run; left out with --quiet and when the record was never shown.
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

const std::string lead =
    "tindre: image.rom creature 2 at 0xAD4D: " + hexOf(originalRecord) + " -> ";

// After bytes were written to FILE, the line that puts them back; a name typed at the prompt is
// shaped and matched on disk, so it gets none.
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
       lead + "14 15 16 17 18 19 1A 1B (8 of 8 written)\n"},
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

}  // namespace
