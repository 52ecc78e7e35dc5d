// --show in-process: creature texts, swatches at each depth, lines and JSON over real images.
#include "cli/show_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "support/fake_console.h"
#include "support/scratch_directory.h"
#include "support/vterm_screen.h"

namespace tindre::cli {
namespace {

namespace fs = std::filesystem;

// A creature text is one number or two joined by a hyphen, each from 1 to 32767 and in plain
// digits. Signs, spaces and "&H" are refused, a reversed range such as "5-3" is not turned round,
// and "1-99999" is not cut down to the largest number.
TEST(ShowCommandTest, CreatureTexts) {
  const struct {
    const char* text;
    std::optional<CreatureRange> range;
  } cases[] = {
      {"1", CreatureRange{1, 1}},
      {"25", CreatureRange{25, 25}},
      {"1-251", CreatureRange{1, 251}},
      {"7-7", CreatureRange{7, 7}},
      {"32767", CreatureRange{32767, 32767}},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"32768", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1x", std::nullopt},
      {"&H1", std::nullopt},
      {"5-3", std::nullopt},
      {"1-", std::nullopt},
      {"-5", std::nullopt},
      {"1--2", std::nullopt},
      {"1-2-3", std::nullopt},
      {"0-3", std::nullopt},
      {"1-99999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShowCommand::parseCreatures(c.text), c.range) << '"' << c.text << '"';
  }
}

TEST(ShowCommandTest, ColourOnlyOnATerminalThatShowsIt) {
  const struct {
    bool terminal;
    // Unset and empty are different cases here: nullopt leaves the variable out of the console's
    // environment, while "" puts it in with no text.
    std::optional<std::string> term;
    std::optional<std::string> noColour;
    bool colour;
  } cases[] = {
      {true, "xterm-256color", std::nullopt, true},
      {true, "xterm-256color", "", true},  // an empty NO_COLOR asks for nothing
      {true, "xterm-256color", "1", false},
      {true, "dumb", std::nullopt, false},
      {true, "", std::nullopt, false},
      {true, std::nullopt, std::nullopt, false},
      {false, "xterm-256color", std::nullopt, false},
  };
  for (const auto& c : cases) {
    testing::FakeConsole console;
    console.outputIsConsole = c.terminal;
    if (c.term) console.environment["TERM"] = *c.term;
    if (c.noColour) console.environment["NO_COLOR"] = *c.noColour;
    EXPECT_EQ(ShowCommand::showsColour(console), c.colour)
        << c.terminal << " " << c.term.value_or("(unset)") << " " << c.noColour.value_or("(unset)");
  }
}

TEST(ShowCommandTest, ASwatchIsTwoCellsInTheExactColourAndNothingAfter) {
  testing::VtermScreen screen(2, 10);
  // The letters mark the swatch's edges. Columns count from 1, so "a" is in column 1, the swatch
  // fills 2 and 3, and "b" falls in column 4, where the default colours must be back.
  screen.feed("a" + ShowCommand::swatch({0xDE, 0x29, 0x21}) + "b");
  EXPECT_EQ(screen.rowText(1), "a  b");
  for (int column : {2, 3}) {
    EXPECT_FALSE(screen.backgroundIsDefault(1, column)) << column;
    EXPECT_EQ(screen.backgroundAt(1, column), (platform::Rgb{0xDE, 0x29, 0x21})) << column;
  }
  EXPECT_TRUE(screen.backgroundIsDefault(1, 1));
  EXPECT_TRUE(screen.backgroundIsDefault(1, 4));  // the colour is taken off again
  EXPECT_TRUE(screen.foregroundIsDefault(1, 4));
}

// --show --sprite's lines, byte for byte: each cell of two pixels an upper half block (the lower
// pixel behind it, even of the same colour), a lone lower pixel a lower half block, clear pixels
// the terminal's own background, and the colours sent again only where they change.
TEST(ShowCommandTest, HalfBlockLinesByteForByte) {
  using platform::vt::ColourDepth;
  constexpr std::uint8_t o = platform::IndexedPicture::clearPixel;
  // Five pixels wide and three high, row by row, each an index into the two colours at the end: 0
  // is the dark one, 1 the red. Two pixel rows make one text line, so the third row makes a second
  // line with nothing in its lower halves.
  const platform::IndexedPicture picture{5,
                                         3,
                                         {0, 0, 1, o, o,  //
                                          0, 1, o, 1, o,  //
                                          1, 1, o, o, 0},
                                         {{1, 2, 3}, {250, 0, 16}}};
  // The dark colour's and the red's foreground and background at each depth.
  const struct {
    // 38 selects a foreground and 48 a background, followed by 2 for exact channels or 5 for a
    // palette index. The sixteen basic colours have codes of their own, where the background is
    // the foreground plus 10, as in 91 and 101.
    ColourDepth depth;
    std::string dark, darkBehind, red, redBehind;
  } depths[] = {
      {ColourDepth::TrueColour, "38;2;1;2;3", "48;2;1;2;3", "38;2;250;0;16", "48;2;250;0;16"},
      {ColourDepth::Palette256, "38;5;232", "48;5;232", "38;5;196", "48;5;196"},
      {ColourDepth::Basic16, "22;30", "40", "91", "101"},
  };
  for (const auto& d : depths) {
    // The first line's columns pair upper and lower pixels: dark on dark, dark on red, red over
    // clear, clear over red, clear on clear. The third and fourth both need only a red foreground,
    // so the lower half block follows with no new escape. The fifth resets the colours before its
    // space, and each line ends with a reset.
    EXPECT_EQ(ShowCommand::halfBlockLines(picture, d.depth),
              "\x1b[0;" + d.dark + ";" + d.darkBehind + "m\u2580\x1b[0;" + d.dark + ";" +
                  d.redBehind + "m\u2580\x1b[0;" + d.red + "m\u2580\u2584\x1b[0m \x1b[0m\n" +
                  "\x1b[0;" + d.red + "m\u2580\u2580\x1b[0m  \x1b[0;" + d.dark + "m\u2580\x1b[0m\n")
        << static_cast<int>(d.depth);
  }
}

// The swatches follow the terminal's colours as the grid does: the depth asked for, else what the
// environment promises; none where it shows no colour.
TEST(ShowCommandTest, SwatchesAreDrawnAtTheTerminalsColourDepth) {
  using platform::vt::ColourDepth;
  // A depth asked for outweighs NO_COLOR, but it can't bring swatches to a "dumb" terminal, and
  // asking for None turns them off on a terminal that has colour.
  const struct {
    std::map<std::string, std::string, std::less<>> environment;
    std::optional<ColourDepth> asked;
    bool swatches;
    ColourDepth depth;
  } cases[] = {
      {{{"TERM", "xterm"}, {"COLORTERM", "truecolor"}}, {}, true, ColourDepth::TrueColour},
      {{{"TERM", "xterm-256color"}}, {}, true, ColourDepth::Palette256},
      {{{"TERM", "linux"}}, {}, true, ColourDepth::Basic16},
      {{{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}}, {}, false, ColourDepth::None},
      {{{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}},
       ColourDepth::Basic16,
       true,
       ColourDepth::Basic16},
      {{{"TERM", "xterm-256color"}}, ColourDepth::None, false, ColourDepth::None},
      {{{"TERM", "dumb"}}, ColourDepth::TrueColour, false, ColourDepth::TrueColour},
  };
  for (const auto& c : cases) {
    testing::FakeConsole console;
    console.environment = c.environment;
    // outputFor needs somewhere to send text, but nothing is written in this test, so both sinks
    // accept and drop it.
    const auto nowhere = [](std::string_view) { return true; };
    const ShowOutput output = ShowCommand::outputFor(console, c.asked, nowhere, nowhere);
    EXPECT_EQ(output.swatches, c.swatches) << c.environment.begin()->second;
    // The depth means something only when swatches are drawn, so it is not compared in the other
    // rows.
    if (output.swatches) {
      EXPECT_EQ(output.depth, c.depth) << c.environment.begin()->second;
    }
  }
  const std::string red256 = ShowCommand::swatch({0xFF, 0x55, 0x55}, ColourDepth::Palette256);
  const std::string red16 = ShowCommand::swatch({0xFF, 0x55, 0x55}, ColourDepth::Basic16);
  // "48;5;" opens an indexed background and "48;2;" an exact one. A sixteen-colour swatch must use
  // neither, since a terminal of that depth may not understand them.
  EXPECT_NE(red256.find("48;5;"), std::string::npos) << red256;
  EXPECT_EQ(red16.find("48;2;"), std::string::npos) << red16;
  EXPECT_EQ(red16.find("48;5;"), std::string::npos) << red16;
  testing::VtermScreen screen(2, 10);
  screen.feed("a" + red16 + "b");
  EXPECT_FALSE(screen.backgroundIsDefault(1, 2));
  EXPECT_EQ(screen.rowText(1), "a  b");
}

// An image in a scratch directory, shown in-process with the real file system.
class ShowCommandRunTest : public testing::ScratchDirectory {
 protected:
  // Runs the command and returns its exit code. out and err are emptied first, so after each call
  // they hold that call's text alone.
  int show(const std::string& file, const std::string& creatures,
           ShowFormat format = ShowFormat::Text, bool swatches = false) {
    out.clear();
    err.clear();
    // Makes a sink that appends to the given string and reports success. It keeps a reference,
    // which is why it is given the fixture's members: they outlive the run.
    const auto into = [](std::string& text) {
      return [&text](std::string_view bytes) {
        text += bytes;
        return true;
      };
    };
    return ShowCommand::run({file, creatures, format}, files, {into(out), into(err), swatches});
  }

  platform::posix::PosixFileSystem files;
  std::string out, err;
};

// An image that ends inside creature 2's record, four bytes into it.
std::string imageEndingInsideCreature2() {
  // The filler puts creature 1's record at 0xAD45. Records are 8 bytes long, so creature 2's
  // begins at 0xAD4D and the file ends at 0xAD51.
  std::string image(0xAD45, '\x55');
  image += "\xBB\x10\x31\x2A\xD3\x7C\x31\x38";
  // The length is given because the second byte is zero; without it the string would end after
  // 0x1F.
  image += std::string("\x1F\x00\xE0\x03", 4);
  return image;
}

TEST_F(ShowCommandRunTest, LinesForOneCreatureAndARangeRunningPastTheEnd) {
  writeFile("image.rom", imageEndingInsideCreature2());
  EXPECT_EQ(show("image.rom", "1"), 0);
  // Each colour is two bytes, low byte first, with five bits each for red, green and blue from the
  // bottom up. BB 10 is 0x10BB, or 27, 5 and 4. Widening to eight bits repeats the top bits: 27
  // becomes 27 * 8 + 27 / 4 = 222, which is DE.
  EXPECT_EQ(out,
            "creature 1 at 0xAD45: BB 10 31 2A D3 7C 31 38  normal #DE2921 #8C8C52"
            "  shiny #9C31FF #8C0873\n");
  EXPECT_EQ(err, "");

  EXPECT_EQ(show("image.rom", "1-3"), 0);
  // Bytes the file doesn't have are shown as zero. Creature 2 has only its first four bytes in the
  // file and is marked just like creature 3, which lies wholly beyond the end.
  EXPECT_EQ(out,
            "creature 1 at 0xAD45: BB 10 31 2A D3 7C 31 38  normal #DE2921 #8C8C52"
            "  shiny #9C31FF #8C0873\n"
            "creature 2 at 0xAD4D: 1F 00 E0 03 00 00 00 00  normal #FF0000 #00FF00"
            "  shiny #000000 #000000  (past the end of the file)\n"
            "creature 3 at 0xAD55: 00 00 00 00 00 00 00 00  normal #000000 #000000"
            "  shiny #000000 #000000  (past the end of the file)\n");
  // Showing records past the end must not write or lengthen the image.
  EXPECT_EQ(readFile("image.rom"), imageEndingInsideCreature2());
}

TEST_F(ShowCommandRunTest, NumbersAndOffsetsLineUpDownARange) {
  writeFile("image.rom", imageEndingInsideCreature2());
  // Numbers are padded to the widest in the range, so 9 gets an extra space beside 10.
  EXPECT_EQ(show("image.rom", "9-10"), 0);
  EXPECT_EQ(out.substr(0, 22), "creature  9 at 0xAD85:");
  EXPECT_EQ(out.substr(out.find('\n') + 1, 22), "creature 10 at 0xAD8D:");
  // Creature 2648 is at 0xAD45 + 8 * 2647 = 0xFFFD and the next at 0x10005, so the first offset
  // gets a leading zero to match.
  EXPECT_EQ(show("image.rom", "2648-2649"), 0);  // the offset reaches five digits at 2649
  EXPECT_EQ(out.substr(0, 27), "creature 2648 at 0x0FFFD: 0");
  EXPECT_EQ(out.substr(out.find('\n') + 1, 27), "creature 2649 at 0x10005: 0");
}

TEST_F(ShowCommandRunTest, SwatchesStandBeforeEachColour) {
  writeFile("image.rom", imageEndingInsideCreature2());
  EXPECT_EQ(show("image.rom", "2", ShowFormat::Text, true), 0);
  const std::string red = ShowCommand::swatch({0xFF, 0, 0});
  const std::string green = ShowCommand::swatch({0, 0xFF, 0});
  const std::string black = ShowCommand::swatch({0, 0, 0});
  // Every colour gets its own swatch, even when it is the same black as the one before. No depth
  // is given to the run or to swatch(), so this also needs their defaults to agree.
  EXPECT_EQ(out, "creature 2 at 0xAD4D: 1F 00 E0 03 00 00 00 00  normal " + red + " #FF0000 " +
                     green + " #00FF00  shiny " + black + " #000000 " + black +
                     " #000000  (past the end of the file)\n");
}

// Read back by the library that writes it: today's keys, the file, each colour's 5-bit channels.
TEST_F(ShowCommandRunTest, JsonForARange) {
  writeFile("image.rom", imageEndingInsideCreature2());
  EXPECT_EQ(show("image.rom", "1-2", ShowFormat::Json), 0);
  // Both sides are parsed, so key order and spacing don't matter here, while the order of the
  // records and of their colours does. Offsets and bytes are decimal: 44357 is 0xAD45.
  EXPECT_EQ(nlohmann::json::parse(out), nlohmann::json::parse(R"([
    {"creature": 1, "offset": 44357, "bytes": [187, 16, 49, 42, 211, 124, 49, 56], "colours": [
      {"name": "normal 1", "value": 4283, "rgb": "#DE2921", "r": 27, "g": 5, "b": 4},
      {"name": "normal 2", "value": 10801, "rgb": "#8C8C52", "r": 17, "g": 17, "b": 10},
      {"name": "shiny 1", "value": 31955, "rgb": "#9C31FF", "r": 19, "g": 6, "b": 31},
      {"name": "shiny 2", "value": 14385, "rgb": "#8C0873", "r": 17, "g": 1, "b": 14}],
     "pastEnd": false, "file": "image.rom"},
    {"creature": 2, "offset": 44365, "bytes": [31, 0, 224, 3, 0, 0, 0, 0], "colours": [
      {"name": "normal 1", "value": 31, "rgb": "#FF0000", "r": 31, "g": 0, "b": 0},
      {"name": "normal 2", "value": 992, "rgb": "#00FF00", "r": 0, "g": 31, "b": 0},
      {"name": "shiny 1", "value": 0, "rgb": "#000000", "r": 0, "g": 0, "b": 0},
      {"name": "shiny 2", "value": 0, "rgb": "#000000", "r": 0, "g": 0, "b": 0}],
     "pastEnd": true, "file": "image.rom"}])"));
  // A record a line, the first at once after the bracket.
  const std::string text = out;
  EXPECT_TRUE(text.starts_with("[\n  {\"creature\":1,")) << text;
  // One line break follows the opening bracket, one each of the two records and one the closing
  // bracket; the nested lists add none.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

// The GIMP palette's name holds the image's own name and the creature, so that the palettes of
// two images do not share one.
TEST_F(ShowCommandRunTest, OneCreatureAsAGimpOrJascPalette) {
  writeFile("image.rom", imageEndingInsideCreature2());
  EXPECT_EQ(show("image.rom", "2", ShowFormat::Gpl), 0);
  // Channels are right-aligned in three columns, with a tab before the name. A single creature's
  // entries carry only the colour's name.
  EXPECT_EQ(out,
            "GIMP Palette\nName: image.rom creature 2\nColumns: 4\n#\n255   0   0\tnormal 1\n"
            "  0 255   0\tnormal 2\n  0   0   0\tshiny 1\n  0   0   0\tshiny 2\n");
  EXPECT_EQ(show("image.rom", "2", ShowFormat::Pal), 0);
  // This format ends its lines with CR LF and states the number of colours, 4 for one creature,
  // before listing them. It has no names.
  EXPECT_EQ(out, "JASC-PAL\r\n0100\r\n4\r\n255 0 0\r\n0 255 0\r\n0 0 0\r\n0 0 0\r\n");
  // Named without its folders, a code that would end the line shown as "?".
  fs::create_directory(dir / "hacks");
  // A line break is legal in a POSIX file name. Copied as it is, it would split the Name line and
  // leave "v2.rom" as a stray line in the palette's header.
  writeFile("hacks/red\nv2.rom", imageEndingInsideCreature2());
  EXPECT_EQ(show("hacks/red\nv2.rom", "2", ShowFormat::Gpl), 0);
  EXPECT_TRUE(out.starts_with("GIMP Palette\nName: red?v2.rom creature 2\nColumns: 4\n")) << out;
}

// Several creatures make one palette: four entries each, in order, named by creature.
TEST_F(ShowCommandRunTest, SeveralCreaturesAsOneGimpOrJascPalette) {
  writeFile("image.rom", imageEndingInsideCreature2());
  EXPECT_EQ(show("image.rom", "1-2", ShowFormat::Gpl), 0);
  EXPECT_EQ(out,
            "GIMP Palette\nName: image.rom creatures 1-2\nColumns: 4\n#\n"
            "222  41  33\tcreature 1 normal 1\n140 140  82\tcreature 1 normal 2\n"
            "156  49 255\tcreature 1 shiny 1\n140   8 115\tcreature 1 shiny 2\n"
            "255   0   0\tcreature 2 normal 1\n  0 255   0\tcreature 2 normal 2\n"
            "  0   0   0\tcreature 2 shiny 1\n  0   0   0\tcreature 2 shiny 2\n");
  EXPECT_EQ(show("image.rom", "1-2", ShowFormat::Pal), 0);
  // The stated count grows with the range: two creatures of four colours make 8.
  EXPECT_EQ(out,
            "JASC-PAL\r\n0100\r\n8\r\n222 41 33\r\n140 140 82\r\n156 49 255\r\n140 8 115\r\n"
            "255 0 0\r\n0 255 0\r\n0 0 0\r\n0 0 0\r\n");
}

TEST_F(ShowCommandRunTest, AFileThatCannotBeShownIsNamedAndNothingIsCreated) {
  fs::create_directory(dir / "folder");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"missing.rom", "tindre: missing.rom: No such file or directory\n"},
      {"folder/missing.rom", "tindre: folder/missing.rom: No such file or directory\n"},
      {"folder", "tindre: folder: Path/File access error\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(c.file, "1"), 1) << c.file;
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(out, "") << c.file;
  }
  // The folder made above is still the only entry, so trying to show missing.rom did not create
  // it; the next line checks the same inside the folder.
  EXPECT_EQ(entryCount(), 1u);
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST_F(ShowCommandRunTest, ABadCreatureTextIsAUsageErrorAndTheFileIsNotOpened) {
  // The file is missing on purpose. Had it been opened first, the result would be exit code 1 and
  // a message naming the file, instead of 2 for wrong usage.
  EXPECT_EQ(show("missing.rom", "0"), 2);
  EXPECT_EQ(err, "tindre: --show: not a creature number or range: '0' (try 'tindre --help')\n");
  EXPECT_EQ(out, "");
}

TEST_F(ShowCommandRunTest, AFailingStandardOutputIsReported) {
  writeFile("image.rom", imageEndingInsideCreature2());
  // A sink that returns false stands for an output that can't be written. The sinks in show()
  // always accept, so this test calls run itself.
  const auto refusing = [](std::string_view) { return false; };
  const auto into = [this](std::string_view bytes) {
    err += bytes;
    return true;
  };
  EXPECT_EQ(ShowCommand::run({"image.rom", "1", ShowFormat::Text}, files, {refusing, into, false}),
            1);
  EXPECT_EQ(err, "tindre: standard output: write error\n");
}

}  // namespace
}  // namespace tindre::cli
