// Colours typed as colours, palettes out and in, patches and dry runs, and the undo line, through
// the built tool and real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "e2e/posix/cli_run.h"
#include "palette/patch_appliers.h"

namespace {

using namespace tindre::testing::e2e;
using tindre::testing::applyBps;
using tindre::testing::applyIps;
using tindre::testing::Bytes;

// A 64 KiB image whose bytes all differ from their neighbours', so that a byte moved or lost
// shows.
std::string variedImage() {
  std::string bytes(64 * 1024, '\0');
  // Since 37 is odd, the 256 bytes of one page all differ, and adding i >> 8 shifts each page by
  // one more: byte 1 is 37 but byte 257 is 38. Without that term all pages would be alike, and a
  // move by 256 bytes would go unseen.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 37 + (i >> 8)) & 0xFF);
  return bytes;
}

// Works on its own copy and keeps the length as long as offset + bytes.size() fits in the image. A
// run crossing the end would lengthen the string, and an offset beyond the end throws, so a caller
// expecting a longer file resizes first.
std::string withBytes(std::string image, std::size_t offset, const std::string& bytes) {
  image.replace(offset, bytes.size(), bytes);
  return image;
}

std::array<unsigned char, 8> recordIn(const std::string& image, int creature) {
  std::array<unsigned char, 8> record{};
  for (std::size_t k = 0; k < 8; ++k)
    record[k] = static_cast<unsigned char>(image[offsetOf(creature) + k]);
  return record;
}

// The record's bytes as the undo line gives them: "0xBB 0x10 ...".
std::string undoBytes(const std::array<unsigned char, 8>& record) {
  const std::string hex = hexOf(record);
  std::string text;
  for (std::size_t k = 0; k < 8; ++k) text += (k ? " 0x" : "0x") + hex.substr(3 * k, 2);
  return text;
}

// The patch appliers work on Bytes while images and files are read here as strings, so both sides
// of a comparison go through this.
Bytes bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

class CliColoursTest : public CliRunTest {
 protected:
  void writeFile(const std::string& name, const std::string& text) const {
    // The stream is a temporary, flushed and closed when the statement ends, so the text is in the
    // file before a following run opens it.
    std::ofstream(work / name, std::ios::binary) << text;
  }
};

// Each form of --rgb as normal 1 of creature 2, against the two bytes it writes.
TEST_F(CliColoursTest, EachColourFormWritesItsBytes) {
  struct Case {
    std::string typed;
    std::string bytes;  // empty: refused, with this message
    std::string err;
  };
  // Starts the line given for a colour that 5 bits a channel cannot hold exactly. It comes out
  // even under -q, which drops the summary and undo lines, so err can be compared whole.
  const std::string note = "tindre: normal 1: ";
  // A colour is stored low byte first as red + green * 32 + blue * 1024, each channel 0 to 31.
  // #DE2921 gives 27, 5 and 4, so 0x10BB, written BB 10; these widen back to DE, 29 and 21, so no
  // note. In #FF3920 the blue 0x20 also becomes 4, which shows as 0x21, hence the note. The greys
  // hold the rounding to the nearest: 04 goes to 0 and 05 to 1, shown as 08; FA goes to 30, shown
  // as F7, and FB to 31.
  const std::vector<Case> cases{
      {"#DE2921", "\xBB\x10", ""},
      {"#de2921", "\xBB\x10", ""},
      {"#FF3920", "\xFF\x10", note + "#FF3920 -> #FF3921\n"},
      {"#000000", std::string("\0\0", 2), ""},
      {"#040404", std::string("\0\0", 2), note + "#040404 -> #000000\n"},
      {"#050505", "\x21\x04", note + "#050505 -> #080808\n"},
      {"#FAFAFA", "\xDE\x7B", note + "#FAFAFA -> #F7F7F7\n"},
      {"#FBFBFB", "\xFF\x7F", note + "#FBFBFB -> #FFFFFF\n"},
      {"#FFFFFF", "\xFF\x7F", ""},
      {"#F00", std::string("\x1F\0", 2), ""},
      {"31,0,0", std::string("\x1F\0", 2), ""},
      {"0,31,0", "\xE0\x03", ""},
      {"0x7C00", std::string("\0\x7C", 2), ""},
      {"$10bb", "\xBB\x10", ""},
      {"0x8000", std::string("\0\x80", 2), ""},
      {"=", "\x8E\x41", ""},
      {"32,0,0", "",
       "tindre: colour 1 (normal 1) '32,0,0': channel 32 is above 31 (R,G,B takes the stored 5 "
       "bits)\n"},
      {"#12345", "", "tindre: colour 1 (normal 1) '#12345': 5 hex digits after #, 6 or 3 needed\n"},
      {"0x10000", "",
       "tindre: colour 1 (normal 1) '0x10000': the stored value is 1 to 4 hex digits after 0x or "
       "$\n"},
  };
  for (const Case& c : cases) {
    // A fresh image for each case, or the bytes of the case before would still be there for "=" to
    // keep and for a refusal to be compared with.
    writeImage(sampleImage());
    const CliOutcome outcome = run({"--rgb", "-q", "image.rom", "2", c.typed, "=", "=", "="});
    // Expected bytes that hold a zero are built with an explicit length: from a bare "\0\0"
    // literal the string would be empty, and the case would be taken for a refusal.
    if (c.bytes.empty()) {
      EXPECT_TRUE(outcome.exitedWith(1)) << c.typed;
      EXPECT_EQ(image(), sampleImage()) << c.typed;
    } else {
      EXPECT_TRUE(outcome.exitedWith(0)) << c.typed << ": " << outcome.err;
      EXPECT_EQ(image(), withBytes(sampleImage(), recordOffset, c.bytes)) << c.typed;
    }
    EXPECT_EQ(outcome.err, c.err) << c.typed;
  }
}

// The bad colour stands third, behind two good ones that would change the record, so an unchanged
// image shows that the list was checked whole before the first write.
TEST_F(CliColoursTest, EveryColourIsCheckedBeforeAnyIsWritten) {
  writeImage(sampleImage());
  const CliOutcome outcome = run({"--rgb", "image.rom", "2", "#FFFFFF", "#000", "#GGG", "="});
  EXPECT_TRUE(outcome.exitedWith(1));
  EXPECT_EQ(outcome.err, "tindre: colour 3 (shiny 1) '#GGG': not a hex digit after #\n");
  EXPECT_EQ(image(), sampleImage());
}

TEST_F(CliColoursTest, SetTakesHexBytes) {
  writeImage(sampleImage());
  const CliOutcome outcome =
      run({"--set", "-q", "image.rom", "2", "0xff", "$0A", "0X1", "=", "=", "=", "=", "12"});
  EXPECT_TRUE(outcome.exitedWith(0)) << outcome.err;
  // The prefixed values give FF 0A 01, the four "=" keep 25 00 0A FF, and 12 without a prefix is
  // decimal, so 0C. The length 8 is needed because the fifth byte is zero and would end the
  // literal.
  EXPECT_EQ(image(), withBytes(sampleImage(), recordOffset,
                               std::string("\xFF\x0A\x01\x25\x00\x0A\xFF\x0C", 8)));
  // One past the largest byte, a prefix with no digits, and digits that are not hex.
  for (const std::string bad : {"0x100", "$", "0xZZ"}) {
    writeImage(sampleImage());
    const CliOutcome refused =
        run({"--set", "image.rom", "2", bad, "=", "=", "=", "=", "=", "=", "="});
    EXPECT_TRUE(refused.exitedWith(1)) << bad;
    EXPECT_EQ(image(), sampleImage()) << bad;
  }
}

// --show's JSON loads back unchanged, and one colour edited in it changes just its two bytes.
TEST_F(CliColoursTest, TheShownJsonLoadsBack) {
  writeImage(variedImage());
  const CliOutcome shown = run({"--show", "--json", "image.rom", "1-50"});
  ASSERT_TRUE(shown.exitedWith(0)) << shown.err;
  // Nothing changes, and one line says so, in place, in a dry run and in a patch; -q keeps quiet.
  const std::vector<std::pair<std::vector<std::string>, std::string>> unchanged{
      {{}, "tindre: image.rom: nothing to change\n"},
      {{"--dry-run"}, "tindre: image.rom: nothing to change\n"},
      {{"--patch=p.ips"},
       "tindre: image.rom: nothing to change (the patch p.ips changes nothing)\n"},
      {{"-q"}, ""},
  };
  for (const auto& [options, said] : unchanged) {
    std::vector<std::string> arguments{"--load", "image.rom", "-"};
    arguments.insert(arguments.begin() + 1, options.begin(), options.end());
    const CliOutcome same = run(arguments, shown.out);
    EXPECT_TRUE(same.exitedWith(0)) << same.err;
    EXPECT_EQ(same.err, said);
    EXPECT_EQ(image(), variedImage());
  }

  // Creature 7's normal 2: its rgb is the second in its line.
  std::string edited = shown.out;
  const std::size_t line = edited.find("{\"creature\":7,");
  ASSERT_NE(line, std::string::npos);
  const std::size_t second = edited.find("\"rgb\":\"#", edited.find("\"rgb\":\"#", line) + 1);
  edited.replace(second + 7, 7, "#FF3921");
  const CliOutcome changed = run({"--load", "image.rom", "-"}, edited);
  EXPECT_TRUE(changed.exitedWith(0)) << changed.err;
  EXPECT_EQ(image(), withBytes(variedImage(), offsetOf(7, 2), "\xFF\x10"));
  EXPECT_NE(changed.err.find("creature 7 at 0xAD75:"), std::string::npos) << changed.err;
  EXPECT_EQ(std::count(changed.err.begin(), changed.err.end(), '\n'), 2) << "summary and undo";
}

// Several records at once: the unchanged one has no line, each changed one its line and undo line
// once all are written, and the backup is told on the first one written.
TEST_F(CliColoursTest, ALoadOfSeveralRecordsTellsEachChangedOneAndTheBackupOnTheFirst) {
  writeImage(variedImage());
  std::string first = "[";
  for (std::size_t k = 0; k < 8; ++k)
    first +=
        (k ? "," : "") + std::to_string(static_cast<unsigned char>(variedImage()[offsetOf(1) + k]));
  const std::string palette = R"([{"creature":1,"bytes":)" + first + "]}," +
                              R"({"creature":2,"bytes":[1,2,3,4,5,6,7,8]},)" +
                              R"({"creature":3,"bytes":[9,10,11,12,13,14,15,16]}])";
  const CliOutcome loaded = run({"--load", "--backup", "image.rom", "-"}, palette);
  ASSERT_TRUE(loaded.exitedWith(0)) << loaded.err;
  const std::string before2 = hexOf(recordIn(variedImage(), 2));
  const std::string before3 = hexOf(recordIn(variedImage(), 3));
  EXPECT_EQ(loaded.err, "tindre: image.rom creature 2 at 0xAD4D: " + before2 +
                            " -> 01 02 03 04 05 06 07 08 (8 of 8 written; backup image.rom.bak)\n"
                            "undo: tindre --set image.rom 2 " +
                            undoBytes(recordIn(variedImage(), 2)) +
                            "\n"
                            "tindre: image.rom creature 3 at 0xAD55: " +
                            before3 +
                            " -> 09 0A 0B 0C 0D 0E 0F 10 (8 of 8 written)\n"
                            "undo: tindre --set image.rom 3 " +
                            undoBytes(recordIn(variedImage(), 3)) + "\n");
  EXPECT_EQ(slurp(work / "image.rom.bak"), variedImage());
}

TEST_F(CliColoursTest, AMalformedPaletteIsRefusedWithItsPlaceAndNothingWritten) {
  const std::string bytes = R"("bytes": [1, 2, 3, 4, 5, 6, 7, 8])";
  std::string sixteen;
  for (int k = 0; k < 16; ++k) sixteen += std::to_string(k) + " 0 0\r\n";
  struct Case {
    std::string palette;
    std::vector<std::string> extra;
    std::string refusal;
  };
  const std::vector<Case> cases{
      {"[{\"creature\": 3, " + bytes + "}, {\"creature\": 3, " + bytes + "}]",
       {},
       "palette: creature 3: given twice (records 1 and 2)"},
      {R"([{"creature": 2, "bytes": [1, 2, 3, 4, 5, 6, 7, 8, 9]}])",
       {},
       "palette: creature 2: bytes: 8 values expected, not 9"},
      {R"([{"creature": 2, "bytes": [1, 2, 3, 4, 5, 6, 7, 256]}])",
       {},
       "palette: creature 2: bytes[7]: 256 is not a byte (0 to 255)"},
      {R"([{"creature": 2, "colours": [{"rgb": "#GGG"}, {}, {}, {}]}])",
       {},
       "palette: creature 2: colour 1 (normal 1): rgb: not a hex digit after #"},
      {"[{\"creature\": 1, " + bytes + "},\n {\"creature\": 2, \"bytes\": [1 2]}]",
       {},
       "palette: line 2, column 30: syntax error while parsing array - unexpected number literal; "
       "expected ']'"},
      // The image ends long before creature 9000's record: FILE's refusal, not the palette's.
      {"[{\"creature\": 1, " + bytes + "}, {\"creature\": 9000, " + bytes + "}]",
       {},
       "image.rom: the record of creature 9000 at 0x1C67D ends past the end of the file (65536 "
       "bytes); nothing written (--grow lengthens the file)"},
      {"GIMP Palette\n1 2 3\n4 5 6\n7 8 9\n10 11 12\n",
       {},
       "palette: a GIMP or JASC-PAL palette names no creature: give CREATURE"},
      {"JASC-PAL\r\n0100\r\n16\r\n" + sixteen,
       {"2"},
       "palette: line 3, column 1: 16 colours; a record holds exactly 4 (normal 1, normal 2, "
       "shiny 1, shiny 2); --entries=K takes the four from entry K"},
      {"JASC-PAL\r\n0100\r\n16\r\n" + sixteen,
       {"2", "--entries=13"},
       "palette: line 20, column 1: 16 colours; --entries=13 takes entries 13 to 16 (counted "
       "from 0)"},
      {"[{\"creature\": 1, " + bytes + "}]",
       {"--entries=0"},
       "palette: line 1, column 1: a JSON palette names its creatures; --entries picks four "
       "colours of a GIMP or JASC-PAL palette"},
      {"JASC-PAL\r\n0100\r\n4\r\n1 2 3\r\n4 5 6\r\n",
       {"2"},
       "palette: line 6, column 1: 2 colours; a record holds exactly 4 (normal 1, normal 2, shiny "
       "1, "
       "shiny 2)"},
  };
  for (const Case& c : cases) {
    writeImage(sampleImage());
    writeFile("palette", c.palette);
    std::vector<std::string> arguments{"--load", "image.rom", "palette"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const CliOutcome outcome = run(arguments);
    EXPECT_TRUE(outcome.exitedWith(1)) << c.palette;
    EXPECT_EQ(outcome.err, "tindre: " + c.refusal + "\n");
    EXPECT_EQ(image(), sampleImage()) << c.palette;
  }
}

// A folder once ended the run in an uncaught exception of the stream that read it; /dev/zero was
// read until memory ran out, and a FIFO without a writer kept the open waiting for ever.
TEST_F(CliColoursTest, APaletteThatCannotBeReadIsNamedWithWhy) {
  writeImage(sampleImage());
  fs::create_directory(work / "folder");
  ASSERT_EQ(::mkfifo((work / "fifo").c_str(), 0600), 0);
  // One byte past the largest palette, without the disk space (a hole).
  std::ofstream(work / "huge.json", std::ios::binary) << "[";
  fs::resize_file(work / "huge.json", (std::size_t{32} << 20) + 1);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"missing.gpl", "No such file or directory"},
      {"folder", "Is a directory"},
      {"fifo", "a FIFO without a writer (give - to read standard input)"},
      {"/dev/zero", "a device, not a file"},
      {"/dev/null", "a device, not a file"},
      {"huge.json", "larger than any palette (32 MiB at most)"},
  };
  // A wait that never ends would end the tool here, and fail the case.
  const auto bounded = [] {
    ::alarm(20);
    return true;
  };
  for (const auto& [palette, why] : cases) {
    const CliOutcome outcome = run({"--load", "image.rom", palette, "2"}, "", bounded);
    EXPECT_TRUE(outcome.exitedWith(1)) << palette;
    EXPECT_EQ(outcome.err, "tindre: " + palette + ": " + why + "\n");
    EXPECT_EQ(image(), sampleImage());
  }
  // A FIFO with a writer is read: bash's <(command).
  writeFile("palette.gpl", "GIMP Palette\n255 255 255\n0 0 0\n0 0 0\n0 0 0\n");
  const std::string substituted = "cd '" + work.string() + "' && timeout 20 bash -c \"'" +
                                  toolPath().string() +
                                  "' --load -q image.rom <(cat palette.gpl) 2\" 2>&1";
  EXPECT_EQ(std::system(substituted.c_str()), 0);
  EXPECT_EQ(image().substr(recordOffset, 8), std::string("\xFF\x7F\0\0\0\0\0\0", 8));
  writeImage(sampleImage());
  // Standard input is read up to the same bound, and no further.
  const CliOutcome endless =
      run({"--load", "image.rom", "-"}, std::string((std::size_t{32} << 20) + 1, ' '), bounded);
  EXPECT_TRUE(endless.exitedWith(1));
  EXPECT_EQ(endless.err, "tindre: standard input: larger than any palette (32 MiB at most)\n");
  EXPECT_EQ(image(), sampleImage());
}

TEST_F(CliColoursTest, AGimpOrJascPaletteReadsBackAsTheSameRecord) {
  // Bit 15 of each colour clear: an 8-bit palette has no room for it.
  const std::string record("\xBB\x10\x31\x2A\xD3\x7C\x31\x38", 8);
  const std::string shown = withBytes(sampleImage(), recordOffset, record);
  for (const std::string format : {"gpl", "pal"}) {
    writeImage(shown);
    const CliOutcome palette = run({"--show", "--format=" + format, "image.rom", "2"});
    ASSERT_TRUE(palette.exitedWith(0)) << palette.err;
    writeFile("creature." + format, palette.out);
    writeImage(sampleImage());
    const CliOutcome loaded = run({"--load", "-q", "image.rom", "creature." + format, "2"});
    EXPECT_TRUE(loaded.exitedWith(0)) << loaded.err;
    EXPECT_EQ(image(), shown) << format;
    // Loaded again, it changes nothing: no byte is written, and the one line says so.
    const CliOutcome again = run({"--load", "image.rom", "creature." + format, "2"});
    EXPECT_TRUE(again.exitedWith(0));
    EXPECT_EQ(again.err, "tindre: image.rom: nothing to change\n") << format;
  }
}

// Several creatures shown as one GIMP or JASC-PAL palette, and each loaded back from its four
// entries onto another creature.
TEST_F(CliColoursTest, ALargerPaletteGivesTheFourColoursFromAnEntry) {
  writeImage(variedImage());
  for (const std::string format : {"gpl", "pal"}) {
    const CliOutcome shown = run({"--show", "--format=" + format, "image.rom", "5-7"});
    ASSERT_TRUE(shown.exitedWith(0)) << shown.err;
    writeFile("three." + format, shown.out);
    for (int k = 0; k < 3; ++k) {
      writeImage(variedImage());
      const CliOutcome loaded = run({"--load", "-q", "--entries=" + std::to_string(4 * k),
                                     "image.rom", "three." + format, "20"});
      ASSERT_TRUE(loaded.exitedWith(0)) << loaded.err;
      // Bit 15 aside (no 8-bit colour holds it), creature 20 now has creature 5+k's colours.
      const std::string now = image().substr(offsetOf(20), 8);
      const std::string source = variedImage().substr(offsetOf(5 + k), 8);
      for (std::size_t b = 0; b < 8; ++b) {
        const int mask = b % 2 == 1 ? 0x7F : 0xFF;
        EXPECT_EQ(now[b] & mask, source[b] & mask) << format << " entry " << 4 * k << " byte " << b;
      }
    }
  }
}

// A patch leaves FILE as it is, and applied gives the image --set itself would have made.
TEST_F(CliColoursTest, APatchGivesTheImageTheWriteWouldMake) {
  // The two "=" split the change into three runs of two bytes, so a patch has to skip the kept
  // bytes between them or repeat them as they are.
  const std::vector<std::string> values{"20", "0x15", "=", "23", "24", "=", "26", "27"};
  std::vector<std::string> set{"--set", "-q", "image.rom", "2"};
  set.insert(set.end(), values.begin(), values.end());
  writeImage(sampleImage());
  ASSERT_TRUE(run(set).exitedWith(0));
  // Taken before the loop empties the folder: this is the reference both patches are measured
  // against.
  const std::string written = image();
  for (const std::string name : {"change.ips", "change.BPS"}) {
    emptyWork();
    writeImage(sampleImage());
    std::vector<std::string> arguments = set;
    arguments.insert(arguments.begin() + 1, {"--patch", name});
    const CliOutcome outcome = run(arguments);
    EXPECT_TRUE(outcome.exitedWith(0)) << outcome.err;
    EXPECT_EQ(image(), sampleImage()) << "FILE is only read";
    EXPECT_EQ(workEntries(), (std::vector<std::string>{name, "image.rom"})) << "no temporary left";
    const Bytes patch = bytesOf(slurp(work / name));
    // The extension is accepted in capitals too. This test is case-sensitive, so change.BPS goes
    // to the BPS applier.
    const Bytes target = name.ends_with("ips") ? applyIps(bytesOf(sampleImage()), patch)
                                               : applyBps(bytesOf(sampleImage()), patch);
    EXPECT_EQ(target, bytesOf(written)) << name;
  }
}

TEST_F(CliColoursTest, APatchOfSeveralRecordsThatGrowsTheFile) {
  const std::string image = sampleImage();
  writeImage(image);
  // Creature 1 starts at 44357, so a 65536-byte image has room for 2647 whole records. Five more
  // gives creature 2652 at 65565, which leaves a gap of 29 bytes after the old end.
  const std::size_t past = (image.size() - 44357) / 8 + 5;  // a record past the end
  const std::string palette =
      "[{\"creature\": 1, \"bytes\": [1, 1, 1, 1, 1, 1, 1, 1]}, "
      "{\"creature\": " +
      std::to_string(past) + ", \"bytes\": [2, 2, 2, 2, 2, 2, 2, 2]}]";
  writeFile("palette.json", palette);
  // Making a patch does not lift the rule for a record past the end: without --grow it is refused
  // as a write would be.
  EXPECT_TRUE(run({"--load", "--patch=p.bps", "image.rom", "palette.json"}).exitedWith(1));
  const CliOutcome outcome =
      run({"--load", "--grow", "--patch=p.bps", "image.rom", "palette.json"});
  EXPECT_TRUE(outcome.exitedWith(0)) << outcome.err;
  std::string expected = withBytes(image, offsetOf(1), std::string(8, '\1'));
  // Lengthened before the second record is put in, since its offset is beyond the old end. The
  // zeros fill the gap, which the grown file must hold as well.
  expected.resize(offsetOf(static_cast<int>(past)) + 8, '\0');
  expected = withBytes(expected, offsetOf(static_cast<int>(past)), std::string(8, '\2'));
  EXPECT_EQ(applyBps(bytesOf(image), bytesOf(slurp(work / "p.bps"))), bytesOf(expected));
  EXPECT_EQ(this->image(), image);
}

TEST_F(CliColoursTest, APatchNameIsCheckedBeforeAnythingRuns) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--patch", "out.txt"},
       "tindre: option '--patch' takes a file ending in .ips or .bps, not 'out.txt'; see 'tindre "
       "--help'\n"},
      {{"--patch", "./image.rom.ips", "--backup"},
       "tindre: option '--backup' does not go with --patch or --dry-run: FILE is only read; see "
       "'tindre --help'\n"},
  };
  // Exit 2 marks a command line that is refused, where a colour, palette or record that is refused
  // gives 1.
  for (const auto& [options, refusal] : cases) {
    writeImage(sampleImage());
    std::vector<std::string> arguments{"--rgb", "image.rom", "2", "#FFF", "=", "=", "="};
    arguments.insert(arguments.begin(), options.begin(), options.end());
    const CliOutcome outcome = run(arguments);
    EXPECT_TRUE(outcome.exitedWith(2));
    EXPECT_EQ(outcome.err, refusal);
    EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"});
  }
  // FILE itself, however it is spelled, is never the patch.
  fs::create_directory(work / "d");
  // FILE itself ends in .ips, so the patch name passes the extension check and only the comparison
  // with FILE can refuse it. The detour through ".." makes the two spellings differ, so comparing
  // them as text would not be enough.
  writeImage(sampleImage(), "d/x.ips");
  const CliOutcome same =
      run({"--rgb", "--patch", "d/../d/x.ips", "d/x.ips", "2", "#FFF", "=", "=", "="});
  EXPECT_TRUE(same.exitedWith(2));
  EXPECT_EQ(same.err,
            "tindre: option '--patch': the patch would be written over FILE itself; see "
            "'tindre --help'\n");
  EXPECT_EQ(image("d/x.ips"), sampleImage());
}

TEST_F(CliColoursTest, ADryRunSaysWhatWouldChangeAndWritesNothing) {
  writeImage(sampleImage());
  const CliOutcome outcome =
      run({"--rgb", "--dry-run", "image.rom", "2", "#FFFFFF", "=", "=", "="});
  EXPECT_TRUE(outcome.exitedWith(0));
  // #FFFFFF is FF 7F in place of 8E 41, so two bytes would change. The whole of err is compared: a
  // dry run gives no undo line, as there is nothing to undo.
  EXPECT_EQ(outcome.err,
            "tindre: image.rom creature 2 at 0xAD4D: 8E 41 D3 25 00 0A FF 10 -> FF 7F "
            "D3 25 00 0A FF 10 (0 of 8 written; dry run: 2 would change)\n");
  EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"});
  EXPECT_EQ(image(), sampleImage());
}

// A device never ends: a patch, made against the whole image, is refused rather than read forever.
TEST_F(CliColoursTest, ADeviceGetsNoPatch) {
  const CliOutcome outcome =
      run({"--rgb", "--patch=x.bps", "/dev/zero", "1", "#FFF", "=", "=", "="});
  EXPECT_TRUE(outcome.exitedWith(1));
  EXPECT_EQ(outcome.err, "tindre: /dev/zero: a device has no content to make a patch of\n");
  EXPECT_TRUE(workEntries().empty());
}

// OUT is replaced only when it is a file: a folder, a FIFO or a device (named through a link too)
// is refused, left as it was, and no summary promises a patch that is not there. Temporaries
// already beside OUT, a link to nowhere among them, are passed by, never written through.
TEST_F(CliColoursTest, APatchTakesThePlaceOfAFileOnly) {
  struct Case {
    std::string what;
    std::function<void()> prepare;
    std::string err;  // empty: the patch is in place and the summary says so
  };
  const std::string summary =
      "tindre: image.rom creature 2 at 0xAD4D: 8E 41 D3 25 00 0A FF 10 -> FF 7F D3 25 00 0A FF "
      "10 (0 of 8 written; 2 changed in the patch OUT.ips)\n";
  const std::vector<Case> cases{
      {"a missing name", [] {}, ""},
      {"a file", [this] { writeFile("OUT.ips", "old"); }, ""},
      {"a folder", [this] { fs::create_directory(work / "OUT.ips"); },
       "tindre: OUT.ips: a folder is not replaced by a patch\n"},
      {"a FIFO", [this] { ASSERT_EQ(::mkfifo((work / "OUT.ips").c_str(), 0600), 0); },
       "tindre: OUT.ips: a FIFO or socket is not replaced by a patch\n"},
      {"a link to a device", [this] { fs::create_symlink("/dev/null", work / "OUT.ips"); },
       "tindre: OUT.ips: a device is not replaced by a patch\n"},
      {"temporaries taken",
       [this] {
         writeFile("OUT.ips.tmp", "someone's");
         fs::create_symlink("victim", work / "OUT.ips.tmp1");
       },
       ""},
  };
  for (const Case& c : cases) {
    emptyWork();
    writeImage(sampleImage());
    c.prepare();
    const auto before = workEntries();
    const CliOutcome outcome =
        run({"--rgb", "--patch=OUT.ips", "image.rom", "2", "#FFFFFF", "=", "=", "="});
    EXPECT_EQ(image(), sampleImage()) << c.what;
    if (!c.err.empty()) {
      EXPECT_TRUE(outcome.exitedWith(1)) << c.what;
      EXPECT_EQ(outcome.err, c.err) << c.what;
      EXPECT_EQ(workEntries(), before) << c.what << ": nothing made, nothing left";
      continue;
    }
    EXPECT_TRUE(outcome.exitedWith(0)) << c.what << ": " << outcome.err;
    EXPECT_EQ(outcome.err, summary) << c.what;
    EXPECT_EQ(applyIps(bytesOf(sampleImage()), bytesOf(slurp(work / "OUT.ips"))),
              bytesOf(withBytes(sampleImage(), offsetOf(2), "\xFF\x7F")))
        << c.what;
    std::vector<std::string> entries = before;
    if (std::find(entries.begin(), entries.end(), "OUT.ips") == entries.end()) {
      entries.push_back("OUT.ips");
      std::sort(entries.begin(), entries.end());
    }
    EXPECT_EQ(workEntries(), entries) << c.what << ": no temporary left, none taken over";
    EXPECT_FALSE(fs::exists(work / "victim")) << c.what;
  }
}

// A size limit the first byte of the patch passes: nothing is put in place, nothing left behind.
TEST_F(CliColoursTest, APatchThatCannotBeWrittenLeavesNoFile) {
  for (const std::string name : {"p.ips", "p.bps"}) {
    emptyWork();
    writeImage(sampleImage());
    const auto oneByte = [] {
      const rlimit limit{1, 1};
      return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
    const CliOutcome outcome =
        run({"--rgb", "--patch", name, "image.rom", "2", "#FFFFFF", "=", "=", "="}, "", oneByte);
    EXPECT_TRUE(outcome.exitedWith(1)) << name << ": " << outcome.err;
    EXPECT_EQ(workEntries(), std::vector<std::string>{"image.rom"}) << name;
    EXPECT_EQ(image(), sampleImage()) << name;
  }
}

TEST_F(CliColoursTest, ARecordPastTheEndNeedsGrow) {
  writeImage(sampleImage());
  const std::vector<std::string> colours{"#FFF", "=", "=", "="};
  std::vector<std::string> arguments{"--rgb", "-q", "image.rom", "8000"};
  arguments.insert(arguments.end(), colours.begin(), colours.end());
  const CliOutcome refused = run(arguments);
  EXPECT_TRUE(refused.exitedWith(1));
  EXPECT_EQ(image(), sampleImage());
  // The same command with --grow put in behind --rgb, so the option alone makes the difference.
  arguments.insert(arguments.begin() + 1, "--grow");
  EXPECT_TRUE(run(arguments).exitedWith(0));
  // The record starts at 44357 + 7999 * 8 = 108349 and only its first colour is written, so the
  // file ends at 108351, six bytes short of a whole record.
  EXPECT_EQ(image().size(), offsetOf(8000) + 2) << "the bytes kept are not written";
  EXPECT_EQ(image().substr(offsetOf(8000), 2), "\xFF\x7F");
}

// The undo line, pasted into a shell, puts the old bytes back, whatever the name holds.
TEST_F(CliColoursTest, TheUndoLineRunByAShellRestoresTheImage) {
  // Blanks, single quotes and a $ would each be taken apart or expanded by a shell if the undo
  // line did not quote the name.
  const std::string name = "my 'odd' $name.rom";
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"--rgb", name, "2", "#FFF", "#000", "=", "1,2,3"},
        std::vector<std::string>{"--set", name, "2", "1", "2", "3", "4", "5", "6", "7", "8"},
        std::vector<std::string>{"--backup", name, "2"}}) {
    emptyWork();
    writeImage(sampleImage(), name);
    // --backup runs the session and needs the eight values as keys; the other two commands carry
    // their values as arguments.
    const CliOutcome outcome = run(command, command[0] == "--backup" ? valueKeys(8) : "");
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.err;
    // Without a real change first, the comparison after the undo would pass even if the undo did
    // nothing.
    ASSERT_NE(image(name), sampleImage());
    const std::size_t undo = outcome.err.find("undo: tindre ");
    ASSERT_NE(undo, std::string::npos) << outcome.err;
    // "undo: tindre " is 13 characters, so this keeps the arguments alone, up to the end of the
    // line.
    const std::string line =
        outcome.err.substr(undo + 13, outcome.err.find('\n', undo) - undo - 13);
    // The line names the image relative to the folder the tool ran in, hence the cd, and the built
    // tool's path stands in for the bare command name, which need not be on the PATH.
    const std::string shell = "cd '" + work.string() + "' && '" + toolPath().string() + "' " + line;
    EXPECT_EQ(std::system(shell.c_str()), 0) << line;
    EXPECT_EQ(image(name), sampleImage()) << line;
  }
}

// The undo line runs as printed: with --grow where the record still ends past the file's end
// after the write, without where the write took it inside; a device gets none in any mode.
TEST_F(CliColoursTest, TheUndoLineRunsAfterAGrowAndIsLeftOutForADevice) {
  struct Case {
    std::vector<std::string> command;
    std::string undo;  // how the line begins after "undo: tindre "; empty: no line
    std::string keys = {};  // for the editor
  };
  writeFile("palette.json", "[{\"creature\": 1, \"bytes\": [1, 2, 3, 4, 5, 6, 7, 8]}]");
  const std::vector<Case> cases{
      {{"--rgb", "--grow", "image.rom", "8000", "#FFF", "=", "=", "="},
       "--set --grow image.rom 8000"},
      {{"--set", "--grow", "image.rom", "8000", "1", "2", "3", "4", "5", "6", "7", "8"},
       "--set image.rom 8000"},
      {{"--set", "/dev/null", "1", "1", "2", "3", "4", "5", "6", "7", "8"}, ""},
      {{"--rgb", "/dev/null", "1", "#FFF", "=", "=", "="}, ""},
      {{"--load", "/dev/null", "palette.json"}, ""},
      {{"image.rom", "8000"}, "--set --grow image.rom 8000", "k5\rk"},  // the editor
  };
  for (const Case& c : cases) {
    writeImage(sampleImage());
    const CliOutcome outcome = run(c.command, c.keys);
    ASSERT_TRUE(outcome.exitedWith(c.keys.empty() ? 0 : 1)) << c.command[1] << ": " << outcome.err;
    const std::size_t undo = outcome.err.find("undo: ");
    if (c.undo.empty()) {
      EXPECT_EQ(undo, std::string::npos) << c.command[1] << ": " << outcome.err;
      continue;
    }
    ASSERT_EQ(outcome.err.find("undo: tindre " + c.undo + " "), undo) << outcome.err;
    const std::string line =
        outcome.err.substr(undo + 13, outcome.err.find('\n', undo) - undo - 13);
    const std::string shell = "cd '" + work.string() + "' && '" + toolPath().string() + "' " + line;
    EXPECT_EQ(std::system((shell + " 2>/dev/null").c_str()), 0) << line;
    // The bytes read as 0 past the end go back as zeros; the file keeps its new length.
    const std::string after = image();
    std::string expected = sampleImage();
    expected.resize(std::max(after.size(), expected.size()), '\0');
    EXPECT_TRUE(after == expected) << line;
    EXPECT_GE(after.size(), offsetOf(8000) + 8) << line;
  }
}

}  // namespace
