// --find and --diff over real images, their output against --show's lines of the same records,
// by tables of cases.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/diff_command.h"
#include "cli/find_command.h"
#include "cli/show_command.h"
#include "palette/palette_table.h"
#include "platform/host.h"
#include "support/temporary_folder.h"

namespace tindre {
namespace {

// What one run of a command left behind. The status starts at -1, which no case expects (they use
// 0, 1 and 2), so a run that sets nothing cannot pass.
struct Printed {
  int status = -1;
  std::string out;
  std::string err;
};

// Both callbacks append to the caller's Printed by reference, so it must outlive the run, and a
// command may write its text in several pieces. --find and --diff take the same output type as
// --show.
cli::ShowOutput into(Printed& printed) {
  return {[&printed](std::string_view text) {
            printed.out += text;
            return true;
          },
          [&printed](std::string_view text) {
            printed.err += text;
            return true;
          }};
}

// Records 1 to 5 whole, record 6 cut after its byte 3, nothing after: each record's colours are
// its number's, but for the colours the cases set.
std::string image() {
  // The four bytes of record 6 are its normal 1 and normal 2; its shiny colours lie past the
  // file's end.
  std::string bytes(PaletteTable::offsetOf(6) + 4, '\0');
  for (std::int16_t creature = 1; creature <= 6; ++creature) {
    // A byte's hex digits name its record and its place: byte 2 of record 3 is 0x32. The upper
    // byte of a stored colour is thus at least 0x11, so red (0x001F) or black is there only where
    // a case writes it. The second bound stops record 6 at k = 4.
    for (std::size_t k = 0; k < 8 && PaletteTable::offsetOf(creature) + k < bytes.size(); ++k)
      bytes[PaletteTable::offsetOf(creature) + k] = static_cast<char>(creature * 16 + k);
  }
  return bytes;
}

// Writes one colour as the images store it, low byte first: 0x7C00 becomes 00 7C. Colours count
// from 0, so index 2 is shiny 1. The image is taken by value, so calls can be nested and the base
// stays unchanged. The place must lie inside the image: in record 6 of image() that leaves colours
// 0 and 1.
std::string withColour(std::string bytes, std::int16_t creature, int colour, std::uint16_t value) {
  const std::size_t at = PaletteTable::offsetOf(creature) + 2 * static_cast<std::size_t>(colour);
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
  return bytes;
}

// GoogleTest makes a new fixture for each test, and so a new folder. The helpers go past the
// option parser and hand the commands their arguments directly. --show is the yardstick: expected
// lines are cut from its output, so its layout is not written out here.
class FindDiffTest : public ::testing::Test {
 protected:
  Printed show(const std::string& name, const std::string& creatures) {
    Printed printed;
    cli::ShowArguments arguments;
    arguments.file = folder.file(name);
    arguments.creatures = creatures;
    printed.status = cli::ShowCommand::run(arguments, host.files, into(printed));
    return printed;
  }
  // The lines of --show over the range that name the creatures, in order.
  std::string shownLines(const std::string& name, const std::string& range,
                         const std::vector<int>& creatures) {
    const std::string all = show(name, range).out;
    std::string lines;
    for (const int creature : creatures) {
      for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find('\n', start) + 1;
        const std::string line = all.substr(start, end - start);
        // The first number on a line is taken as the creature's; stoi stops at the first character
        // that is no digit. Comparing numbers, not text, keeps 1 from matching 10.
        std::size_t digits = line.find_first_of("0123456789");
        if (std::stoi(line.substr(digits)) == creature) lines += line;
        start = end;
      }
    }
    return lines;
  }
  // The colour arrives as its stored 16-bit value, and a near of 0 asks for that colour alone.
  Printed find(const std::string& name, std::uint16_t colour, int near = 0,
               std::optional<std::string> creatures = std::nullopt,
               cli::ShowFormat format = cli::ShowFormat::Text) {
    Printed printed;
    const cli::FindArguments arguments{folder.file(name), creatures, colour, near, format};
    printed.status = cli::FindCommand::run(arguments, host.files, into(printed));
    return printed;
  }
  // The order of the names matters: the first image gives the "<" lines and "file" in JSON, the
  // second the ">" lines and "other".
  Printed diff(const std::string& a, const std::string& b,
               std::optional<std::string> creatures = std::nullopt,
               cli::ShowFormat format = cli::ShowFormat::Text) {
    Printed printed;
    const cli::DiffArguments arguments{folder.file(a), folder.file(b), creatures, format};
    printed.status = cli::DiffCommand::run(arguments, host.files, into(printed));
    return printed;
  }

  testing::TemporaryFolder folder;
  platform::BatchFiles host = platform::makeBatchFiles();
};

TEST_F(FindDiffTest, FindPrintsTheRecordsThatHoldTheColourAsShowPrintsThem) {
  const std::uint16_t red = 0x001F;
  // A channel has five bits, red lowest, and near limits each channel, not their sum: 0x003E is 30
  // red and 1 green, one step from red in both, and is found with near 1, while 0x005D, 29 red and
  // 2 green, is not.
  const struct {
    std::string what;
    std::string bytes;
    std::uint16_t colour;
    int near;
    std::optional<std::string> creatures;
    std::vector<int> found;  // by the lines of --show over "1-5", or over the range given
  } cases[] = {
      {"one record holds it", withColour(image(), 3, 2, red), red, 0, {}, {3}},
      {"two do, in order",
       withColour(withColour(image(), 4, 0, red), 2, 3, red),
       red,
       0,
       {},
       {2, 4}},
      {"bit 15 is no part of the colour", withColour(image(), 5, 1, 0x801F), red, 0, {}, {5}},
      {"one step away is not the colour", withColour(image(), 3, 2, 0x001E), red, 0, {}, {}},
      {"but is within one step", withColour(image(), 3, 2, 0x001E), red, 1, {}, {3}},
      {"each channel counts", withColour(image(), 3, 2, 0x003E), red, 1, {}, {3}},
      {"two steps on one channel is not within one",
       withColour(image(), 3, 2, 0x005D),
       red,
       1,
       {},
       {}},
      {"a range leaves the others out",
       withColour(withColour(image(), 4, 0, red), 2, 3, red),
       red,
       0,
       "3-5",
       {4}},
      {"a record cut by the file's end is not looked at",
       withColour(image(), 6, 0, red),
       red,
       0,
       "1-6",
       {}},
      {"nor one past it, which would read as black", image(), 0x0000, 0, "7-9", {}},
  };
  for (const auto& c : cases) {
    folder.write("image.rom", c.bytes);
    const Printed found = find("image.rom", c.colour, c.near, c.creatures);
    EXPECT_EQ(found.status, c.found.empty() ? 1 : 0) << c.what;
    EXPECT_EQ(found.out,
              c.found.empty() ? "" : shownLines("image.rom", c.creatures.value_or("1-5"), c.found))
        << c.what;
    // Finding nothing shows in the status, 1 instead of 0, and is not reported as an error.
    EXPECT_EQ(found.err, "") << c.what;
  }
}

TEST_F(FindDiffTest, FindAsJsonAndAFileThatCannotBeRead) {
  folder.write("image.rom", withColour(image(), 2, 1, 0x7C00));
  const Printed json = find("image.rom", 0x7C00, 0, {}, cli::ShowFormat::Json);
  EXPECT_EQ(json.status, 0);
  const auto records = nlohmann::json::parse(json.out);
  // An ASSERT, because records[0] below needs an element to exist.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["creature"], 2);
  EXPECT_EQ(records[0]["colours"][1]["rgb"], "#0000FF");
  EXPECT_EQ(find("image.rom", 0x1234, 0, {}, cli::ShowFormat::Json).out, "[]\n");
  const Printed missing = find("missing.rom", 0x7C00);
  // Status 2 keeps a failure apart from 1, a search that found nothing.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("missing.rom: No such file or directory\n"), std::string::npos)
      << missing.err;
}

TEST_F(FindDiffTest, DiffPrintsEachRecordThatDiffersFromBothWithTheChangedColoursMarked) {
  const std::string base = image();
  const std::string twoColours = withColour(withColour(base, 4, 0, 0x1234), 4, 3, 0x4321);
  // In the two cases of unequal length, a.rom holds bytes 0 to 3 of record 6. With two bytes
  // fewer, normal 2 is missing on one side and counts as changed, while the shiny colours, missing
  // on both, do not. With eight bytes more, four complete record 6 with its shiny pair and four
  // begin record 7, hence "--**" and "**--".
  const struct {
    std::string what;
    std::string other;
    std::optional<std::string> creatures;
    std::string lines;  // the range of --show whose lines are expected: the one the diff reads
    // Each record that differs, with its colours marked ('*') or not ('-'), normal 1 first.
    std::vector<std::pair<int, std::string>> differ;
  } cases[] = {
      {"the same image", base, {}, "1-6", {}},
      {"two colours of one record", twoColours, {}, "1-6", {{4, "*--*"}}},
      {"the range leaves it out", twoColours, "1-3", "1-3", {}},
      {"the other ends two bytes earlier, inside record 6: its normal 2 differs",
       base.substr(0, PaletteTable::offsetOf(6) + 2),
       {},
       "1-6",
       {{6, "-*--"}}},
      {"the other is longer: record 6 is whole there, and 7 is there in part",
       base + std::string(8, '\x7F'),
       {},
       "1-7",
       {{6, "--**"}, {7, "**--"}}},
  };
  for (const auto& c : cases) {
    folder.write("a.rom", base);
    folder.write("b.rom", c.other);
    const Printed printed = diff("a.rom", "b.rom", c.creatures);
    EXPECT_EQ(printed.status, c.differ.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(printed.err, "") << c.what;
    // "< " and the line of a.rom, "> " and the line of b.rom, each changed colour followed by *.
    std::string expected;
    for (const auto& [creature, marks] : c.differ) {
      for (const auto& [side, name] : {std::pair{"< ", "a.rom"}, std::pair{"> ", "b.rom"}}) {
        std::string line = shownLines(name, c.lines, {creature});
        // Steps past the ": " and eight groups of three characters, so that the search for '#'
        // starts behind them.
        std::size_t at = line.find(": ") + 2 + 8 * 3;
        for (const char mark : marks) {
          // Seven characters are the '#' and its six digits, so this is the place just behind the
          // colour. The ++ below steps over the inserted star: a '#' at 40 puts the star at 47 and
          // the next search starts at 48.
          at = line.find('#', at) + 7;
          if (mark == '*') line.insert(at++, "*");
        }
        expected += side + line;
      }
    }
    EXPECT_EQ(printed.out, expected) << c.what;
  }
}

TEST_F(FindDiffTest, DiffAsJsonAndAFileThatCannotBeRead) {
  folder.write("a.rom", image());
  folder.write("b.rom", withColour(image(), 2, 2, 0x7FFF));
  const Printed json = diff("a.rom", "b.rom", {}, cli::ShowFormat::Json);
  EXPECT_EQ(json.status, 1);
  const auto records = nlohmann::json::parse(json.out);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["creature"], 2);
  EXPECT_EQ(records[0]["offset"], PaletteTable::offsetOf(2));
  EXPECT_EQ(records[0]["changed"], nlohmann::json::array({"shiny 1"}));
  // This is the low byte of shiny 1 as image() wrote it, 36, so "file" shows the unchanged first
  // image.
  EXPECT_EQ(records[0]["file"]["bytes"][4], 2 * 16 + 4);
  EXPECT_EQ(records[0]["other"]["colours"][2]["rgb"], "#FFFFFF");
  EXPECT_EQ(records[0]["other"]["file"], folder.file("b.rom"));
  EXPECT_EQ(diff("a.rom", "a.rom", {}, cli::ShowFormat::Json).out, "[]\n");
  const Printed missing = diff("a.rom", "missing.rom");
  // The first image can be read here, yet a missing second one still gives 2 and no output, not
  // the 1 of images that differ.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("missing.rom: No such file or directory\n"), std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace tindre
