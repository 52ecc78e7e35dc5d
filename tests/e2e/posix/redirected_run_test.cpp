// The built tool with standard input and output redirected to files, as a script runs it.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/posix/e2e_support.h"

namespace {

namespace fs = std::filesystem;

// Feeds whole keyboard sessions to the tool through redirected input and checks the transcript,
// the exit status and the bytes left on disk. A test puts an image in the shared `work` folder
// with writeImage, unless a missing file is the point, passes one string built by hand or by
// session() to run, and then reads the file back with image. The image has to be written before
// the run and read after it. Record positions come from recordOf, so checks can also look at the
// bytes on either side.
std::streamoff recordOf(int creature) {
  return static_cast<std::streamoff>(tindre::testing::e2e::offsetOf(creature));
}

using tindre::testing::e2e::Outcome;
using tindre::testing::e2e::slurp;
using tindre::testing::e2e::valuePrompts;

class RedirectedRunTest : public tindre::testing::e2e::ToolRunTest {
 protected:
  Outcome run(const std::string& input) const { return runRedirected(input); }

  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before the tool starts. Opening truncates, which lets a loop reuse one name for a fresh image.
  void writeImage(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::ofstream(work / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<unsigned char> image(const std::string& name) {
    const std::string bytes = slurp(work / name);
    return {bytes.begin(), bytes.end()};
  }
  // Creature 3's record holds 0x00, 0x0A, 0x20, 0xFF, 0x7F, 0x80, 0x01, 0x10; the rest is 0xEE.
  std::vector<unsigned char> sample() {
    // 60000 bytes reach well beyond the record, and the 0xEE filler on both sides shows a write
    // that strays.
    std::vector<unsigned char> bytes(60000, 0xEE);
    const std::array<unsigned char, 8> record{0x00, 0x0A, 0x20, 0xFF, 0x7F, 0x80, 0x01, 0x10};
    for (int k = 0; k < 8; ++k) bytes[recordOf(3) + k] = record[k];
    return bytes;
  }
};

// The input that answers every question: the name, the creature, the key wait, eight values each
// followed by the byte its key wait takes.
std::string session(const std::string& name, const std::string& creature,
                    const std::vector<std::string>& values) {
  // For "image.rom", "3" and the single value "7" this gives "image.rom\r3\rk7\rk".
  std::string input = name + "\r" + creature + "\rk";
  for (const auto& value : values) input += value + "\rk";
  return input;
}

TEST_F(RedirectedRunTest, NormalRunWritesTheExactTranscriptAndTheEightBytes) {
  writeImage("Image.Rom", sample());
  const std::vector<std::string> values{"1", "2", "3", "4", "5", "6", "7", "8"};
  const Outcome outcome = run(session("image.rom", "3", values));

  // Shown bytes are hex without a leading zero: 0x0A appears as "A" and 0x01 as "1". The first
  // four stand under normal, the last four under shiny.
  std::string expected =
      "Tindari Pallete Editor\r\nby Jx-vorlund\r\nfile name?:image.rom\r\ntind:3\r\n"
      "normal\r\n0\r\nA\r\n20\r\nFF\r\nshiny\r\n7F\r\n80\r\n1\r\n10\r\n";
  // The echoed value ends its line and a blank line precedes "done."; the k that answers the key
  // wait leaves no trace in the transcript.
  for (int k = 0; k < 8; ++k)
    expected += std::string(valuePrompts[k]) + "\r\n" + values[k] + "\r\n\r\ndone.\r\n";
  expected += "you have used tindrel gold v2.10\r\n";
  EXPECT_EQ(outcome.transcript, expected);
  EXPECT_EQ(outcome.exitCode(), 0);

  const auto bytes = image("Image.Rom");
  ASSERT_EQ(bytes.size(), 60000u);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(bytes[recordOf(3) + k], k + 1);
  // The bytes just before and just after the record must still be filler, so exactly eight were
  // replaced.
  EXPECT_EQ(bytes[recordOf(3) - 1], 0xEE);
  EXPECT_EQ(bytes[recordOf(3) + 8], 0xEE);
}

TEST_F(RedirectedRunTest, ValuesBecomeBytesByRoundingHalvesToEven) {
  struct Case {
    const char* typed;
    int byte;  // -1: the program ends with the error below, this byte and the later ones unchanged
    const char* error;
  };
  // Rounding comes before the range check: 254.5 goes to the even 254 and passes, while 255.5 goes
  // to 256 and is refused. 40000 gets a different error, being too large even for a signed 16-bit
  // integer.
  const std::vector<Case> cases{
      {"255", 255, nullptr},
      {"254.5", 254, nullptr},
      {"-0.4", 0, nullptr},
      {"&HFF", 255, nullptr},
      {"255.5", -1, "Illegal function call"},
      {"-1", -1, "Illegal function call"},
      {"40000", -1, "Overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    writeImage("image.rom", sample());
    // Two bytes go in first, the case's value is the third.
    const Outcome outcome =
        run(session("image.rom", "3", {"9", "9", c.typed, "9", "9", "9", "9", "9"}));
    EXPECT_EQ(outcome.exitCode(), c.error ? 1 : 0);
    const auto bytes = image("image.rom");
    EXPECT_EQ(bytes[recordOf(3) + 0], 9);
    EXPECT_EQ(bytes[recordOf(3) + 1], 9);
    if (c.byte >= 0) {
      EXPECT_EQ(bytes[recordOf(3) + 2], c.byte);
      // The last value arrived too, so the run went on past the case's value.
      EXPECT_EQ(bytes[recordOf(3) + 7], 9);
    } else {
      const std::string report =
          std::string("\r\n\r\n") + c.error + " in module TINDRE   at address ";
      const auto at = outcome.transcript.find(std::string(c.typed) + "\r\n" + report);
      EXPECT_NE(at, std::string::npos) << outcome.transcript;
      // After "at address " come exactly nine characters and a line end. For "40000" that is 5 + 2
      // + 43 + 9 + 2 = 61 characters from the echoed value to the end.
      EXPECT_EQ(outcome.transcript.size(),
                at + std::string(c.typed).size() + 2 + report.size() + 9 + 2)
          << "the report is the last thing written";
      // Values are stored one at a time, so the two nines stay although the run failed, and the
      // record is old from the third byte on.
      for (int k = 2; k < 8; ++k) EXPECT_EQ(bytes[recordOf(3) + k], sample()[recordOf(3) + k]);
    }
  }
}

TEST_F(RedirectedRunTest, MissingFileIsCreatedShownAsZerosAndExtended) {
  const Outcome outcome = run(session("fresh.rom", "2", {"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(outcome.exitCode(), 0);
  EXPECT_NE(outcome.transcript.find("normal\r\n0\r\n0\r\n0\r\n0\r\nshiny\r\n0\r\n0\r\n0\r\n0\r\n"),
            std::string::npos);
  ASSERT_TRUE(fs::exists(work / "fresh.rom")) << "created under the name as typed";
  const auto bytes = image("fresh.rom");
  // The new file ends with the record: creature 2 starts at 44365, which makes 44373 bytes.
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(recordOf(2) + 8));
  for (int k = 0; k < 8; ++k) EXPECT_EQ(bytes[recordOf(2) + k], k + 1);
}

TEST_F(RedirectedRunTest, EndOfInputAtAKeyWaitIsTheNormalEnd) {
  writeImage("image.rom", sample());
  // The input stops right where the key wait after the first value would read, with that value
  // already confirmed.
  const Outcome outcome = run("image.rom\r3\rk7\r");
  EXPECT_EQ(outcome.exitCode(), 0);
  EXPECT_TRUE(outcome.transcript.ends_with("7\r\n\r\ndone.\r\n")) << outcome.transcript;
  EXPECT_EQ(image("image.rom")[recordOf(3)], 7);
}

TEST_F(RedirectedRunTest, EndOfInputInsideALineIsReported) {
  writeImage("image.rom", sample());
  // No carriage return follows 12, so the value is unconfirmed and the image must stay as it was.
  const Outcome outcome = run("image.rom\r3\rk12");
  EXPECT_EQ(outcome.exitCode(), 1);
  EXPECT_NE(outcome.transcript.find("Input past end of file in module TINDRE   at address "),
            std::string::npos)
      << outcome.transcript;
  EXPECT_EQ(image("image.rom"), sample());
}

TEST_F(RedirectedRunTest, TypingTheShownValuesLeavesTheFileUnchanged) {
  writeImage("image.rom", sample());
  // First learn what the tool shows, stopping at the key wait after the record.
  const Outcome shown = run("image.rom\r3\r");
  const auto start = shown.transcript.find("normal\r\n");
  ASSERT_NE(start, std::string::npos) << shown.transcript;
  std::vector<std::string> values;
  // Skips the eight characters of "normal\r\n" to land on the first byte's line.
  std::size_t at = start + 8;
  while (values.size() < 8) {
    const auto end = shown.transcript.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = shown.transcript.substr(at, end - at);
    // The tool shows hex but reads plain digits as decimal, so "FF" has to be typed as "255". The
    // shiny heading between the two groups of four is no value.
    if (line != "shiny") values.push_back(std::to_string(std::stoi(line, nullptr, 16)));
    at = end + 2;
  }
  const Outcome typed = run(session("image.rom", "3", values));
  EXPECT_EQ(typed.exitCode(), 0);
  EXPECT_EQ(image("image.rom"), sample());
}

TEST_F(RedirectedRunTest, RefusedNamesEndWithTheirErrorAndCreateNothing) {
  struct Case {
    const char* name;
    const char* message;
  };
  const std::vector<Case> cases{
      {"", "Bad file name or number"},
      {"a.b.c", "Bad file name"},
      {"im?ge.bin", "Bad file name"},
      {"bad|name", "Bad file name"},
      {"lpt1:", "Bad file mode"},
      {"pipe:", "Device unavailable"},
      {"q:image.rom", "Device unavailable"},
      {"nodir/image.rom", "Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(std::string(c.name) + "\r1\r");
    EXPECT_EQ(outcome.exitCode(), 1);
    // Running on into " in module" keeps "Bad file name" from matching the longer "Bad file name
    // or number".
    const std::string expected = std::string("file name?:") + c.name + "\r\n\r\n" + c.message +
                                 " in module TINDRE   at address ";
    EXPECT_NE(outcome.transcript.find(expected), std::string::npos) << outcome.transcript;
    // The creature number is in the input, but the run must end before asking for it.
    EXPECT_EQ(outcome.transcript.find("tind:"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(work)) << "nothing is created";
  }
}

}  // namespace
