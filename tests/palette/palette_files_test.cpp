// Palette files: what the writers make, the readers give back; each malformed file is refused with
// its place.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "palette/gimp_palette.h"
#include "palette/jasc_palette.h"
#include "palette/palette_file.h"
#include "palette/palette_json.h"

namespace tindre {
namespace {

using Record = std::array<std::uint8_t, 8>;

// The sample image's creature 1, colours with and without bit 15, black and white.
const std::vector<Record> records{
    {0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38},
    {0x00, 0x00, 0xFF, 0x7F, 0x1F, 0x00, 0xE0, 0x03},
    {0xFF, 0xFF, 0x00, 0x80, 0x01, 0x04, 0x42, 0x08},
};

// Unwraps a reading that should have been accepted. A refusal is recorded with its text and gives
// empty content, so a size check in the caller stops the test before it indexes an entry.
// ADD_FAILURE is used because gtest's ASSERT macros need a function that returns void.
PaletteContent contentOf(const PaletteReading& reading) {
  if (const auto* refusal = std::get_if<std::string>(&reading)) {
    ADD_FAILURE() << *refusal;
    return {};
  }
  return std::get<PaletteContent>(reading);
}

// Builds the JSON most tests here start from. The records become creatures 10, 11, 12 and so on,
// at offsets 44357 + 8 * (creature - 1), so creature 10 is at 44429. Only a third record is marked
// as past the end. The quotes in the file name make the writer's escaping part of each test that
// uses this text.
std::string jsonOf(const std::vector<Record>& bytes) {
  std::vector<ShownRecord> shown;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    shown.push_back({std::int16_t(10 + i), std::int32_t(44357 + 8 * (9 + i)), bytes[i], i == 2});
  }
  return PaletteJson::write(shown, "dir/image \"1\".rom");
}

// Creature numbers and bytes must come back exactly, bit 15 included: the third record holds
// 0xFFFF and 0x8000, which an 8-bit colour alone could not tell from white and black. Nothing is
// rounded on the way, so there are no notes.
TEST(PaletteFilesTest, JsonReadsBackWhatItWrites) {
  const std::string json = jsonOf(records);
  const PaletteContent content = contentOf(PaletteFile::read(json));
  EXPECT_EQ(content.format, PaletteFormat::Json);
  ASSERT_EQ(content.entries.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(content.entries[i], (PaletteEntry{std::int16_t(10 + i), records[i]})) << i;
  }
  EXPECT_TRUE(content.notes.empty());
}

TEST(PaletteFilesTest, JsonKeepsTodaysKeysAndAddsTheFileAndChannels) {
  // Parsed by the JSON library and not by PaletteFile, so that a mistake shared by the project's
  // writer and reader cannot hide.
  const auto document = nlohmann::json::parse(jsonOf({records[0]}));
  const auto& record = document.at(0);
  EXPECT_EQ(record.at("creature"), 10);
  EXPECT_EQ(record.at("offset"), 44357 + 72);
  EXPECT_EQ(record.at("bytes"), nlohmann::json({0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38}));
  EXPECT_EQ(record.at("pastEnd"), false);
  EXPECT_EQ(record.at("file"), "dir/image \"1\".rom");
  // Bytes BB 10 are 0x10BB, low byte first, which is 4283. Its fields are 27 + 5 * 32 + 4 * 1024,
  // and widened to 8 bits 27, 5 and 4 are DE, 29 and 21. A whole object is compared, so a key
  // added to a colour fails here too.
  EXPECT_EQ(record.at("colours").at(0), nlohmann::json::parse(R"({"name": "normal 1",
      "value": 4283, "rgb": "#DE2921", "r": 27, "g": 5, "b": 4})"));
  // One record a line, so that a change shows as the line it is on.
  const std::string all = jsonOf(records);
  // Three records give five line feeds, two more than there are records.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 5) << all;
}

TEST(PaletteFilesTest, FileNamesAreEscapedAndBytesThatAreNotUtf8Replaced) {
  // The name holds a backslash, a line feed, a control character and a byte that never occurs in
  // UTF-8. The first three must be escaped for the JSON to be valid; the last becomes U+FFFD, the
  // bytes EF BF BD, so the name cannot be recovered from the file.
  std::vector<ShownRecord> shown{{1, 44357, records[0], false}};
  const std::string json = PaletteJson::write(shown, "a\\b\n\x01\xFF.rom");
  EXPECT_NE(json.find(R"("file":"a\\b\n\u0001)"
                      "\xEF\xBF\xBD"
                      R"(.rom")"),
            std::string::npos)
      << json;
  // A name that was altered in this way does not keep the record from being read.
  EXPECT_EQ(std::get<PaletteContent>(PaletteFile::read(json)).entries.size(), 1u);
}

// The --show output says each colour in several forms; editing one of them changes the colour.
TEST(PaletteFilesTest, TheOneFormChangedInTheJsonIsTheChange) {
  // Each colour is written in four forms: its two bytes, value, rgb, and r, g, b. An edit leaves
  // three that agree and one that differs, and the differing one is taken.
  const std::string json = jsonOf({records[0]});
  struct Case {
    std::string from, to;
    Record bytes;
  };
  // The first, second and fourth rows edit normal 2, bytes 31 2A, value 10801, channels 17, 17,
  // 10. #FF3921 narrows to 31, 7, 4, so 0x10FF, stored low byte first as FF 10. The value 32768 is
  // 0x8000, stored as 00 80. The third row edits the list of bytes itself: its last number, 57, is
  // 0x39, the high byte of shiny 2.
  const std::vector<Case> cases{
      {R"("rgb":"#8C8C52")",
       R"("rgb":"#FF3921")",
       {0xBB, 0x10, 0xFF, 0x10, 0xD3, 0x7C, 0x31, 0x38}},
      {R"("value":10801)", R"("value":32768)", {0xBB, 0x10, 0x00, 0x80, 0xD3, 0x7C, 0x31, 0x38}},
      {"[187,16,49,42,211,124,49,56]",
       "[187,16,49,42,211,124,49,57]",
       {0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x39}},
      {R"("r":17,"g":17,"b":10)",
       R"("r":0,"g":0,"b":0)",
       {0xBB, 0x10, 0, 0, 0xD3, 0x7C, 0x31, 0x38}},
  };
  for (const Case& c : cases) {
    std::string edited = json;
    const std::size_t at = edited.find(c.from);
    // Stops the test if the writer's spelling has changed; replace would throw on a position of
    // npos.
    ASSERT_NE(at, std::string::npos) << c.from << " in " << json;
    edited.replace(at, c.from.size(), c.to);
    const PaletteContent content = contentOf(PaletteFile::read(edited));
    ASSERT_EQ(content.entries.size(), 1u);
    EXPECT_EQ(content.entries[0].bytes, c.bytes) << c.to;
  }
}

TEST(PaletteFilesTest, JsonTakesBytesOrColoursAlone) {
  // The first record has bytes alone and an unknown key, which is passed over. The second has
  // colours alone, each in a form of its own, so no form needs another beside it.
  const PaletteContent content = contentOf(PaletteFile::read(R"([
    {"creature": 3, "bytes": [1, 2, 3, 4, 5, 6, 7, 8], "nickname": "ignored"},
    {"creature": 4, "colours": [{"rgb": "#FF3920"}, {"value": 31}, {"rgb": "#0F0"},
                                 {"r": 0, "g": 0, "b": 31}]}])"));
  ASSERT_EQ(content.entries.size(), 2u);
  EXPECT_EQ(content.entries[0], (PaletteEntry{3, {1, 2, 3, 4, 5, 6, 7, 8}}));
  // #FF3920 is stored as 0x10FF, 31 is 0x001F, #0F0 is 0x03E0 and blue 31 is 0x7C00, each low byte
  // first.
  EXPECT_EQ(content.entries[1],
            (PaletteEntry{4, {0xFF, 0x10, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C}}));
  // Only the first colour was rounded. The note names creature and colour, since a JSON palette
  // can hold many of both.
  EXPECT_EQ(content.notes,
            std::vector<std::string>{"creature 4: colour 1 (normal 1): #FF3920 -> #FF3921"});
}

// The shape --show --json writes takes a fast way; what it gives is what the thorough reader gives,
// edited or not, and whatever it does not take falls to the thorough reader.
TEST(PaletteFilesTest, TheFastWayGivesWhatTheThoroughReaderGives) {
  const std::string shown = jsonOf(records);
  // Replaces the first match, so the edit falls in creature 10's record. If the text is not found,
  // replace throws, and a row cannot quietly turn into the unedited palette.
  const auto edited = [&shown](std::string_view from, std::string_view to) {
    std::string text = shown;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::vector<std::string> texts{
      shown,
      "\xEF\xBB\xBF" + shown,
      "[]",
      edited(R"("rgb":"#8C8C52")", R"("rgb":"#FF3920")"),
      edited(R"("value":10801)", R"("value":32768)"),
      edited(R"("r":17,"g":17,"b":10)", R"("r":0,"g":0,"b":0)"),
      edited("\"bytes\":[187,16,49,42,211,124,49,56],", ""),
      edited(R"("file":"dir/image \"1\".rom")", R"("file":"caf\u00e9")"),
      edited(R"("file":"dir/image \"1\".rom")",
             "\"file\":\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8\""),
      edited(R"("file":"dir/image \"1\".rom")", "\"file\":\"\xC0\xAF\""),
      edited(R"("file":"dir/image \"1\".rom")", "\"file\":\"\xED\xA0\x80\""),
      edited(R"("file":"dir/image \"1\".rom")", "\"file\":\"\xF4\x90\x80\x80\""),
      edited(R"("file":"dir/image \"1\".rom")", "\"file\":\"\xE2\x82\""),
      edited(R"("file":"dir/image \"1\".rom")", R"("file":"\ud83c\udfa8 \u0001 \uZZZZ")"),
      edited(R"("file":"dir/image \"1\".rom")", R"("file":"\ud83c\udfa8 \u0001")"),
      edited(R"("file":"dir/image \"1\".rom")", R"("file":"\ud83c")"),
      edited(R"("rgb":"#8C8C52")", R"("rgb":"#8C8C52","rgb":"#8C8C52")"),
      edited(R"("value":10801)", R"("value":10801.0)"),
      edited(R"("creature":10)", R"("creature":010)"),
      edited(R"("creature":10)", R"("creature":11)"),
      edited(R"("value":10801)", R"("value":9)"),
      edited(R"("r":17,"g":17,"b":10)", R"("r":17,"g":17)"),
      edited(R"("pastEnd":false)", R"("pastEnd":fals)"),
      R"([{"creature": 4, "colours": [{"rgb": "#FF3920"}, {"value": 31}, {"rgb": "#0F0"},
          {"r": 0, "g": 0, "b": 31}], "bytes": [1, 2, 3, 4, 5, 6, 7, 8]}])",
      R"([{"creature": 4, "bytes": [1, 2, 3, 4, 5, 6, 7, 8]}])" + std::string(1, '\0'),
  };
  for (const std::string& text : texts) {
    // Entries, notes and refusal texts must all match. This shows only that the two readers agree;
    // the other tests say what the right answer is. A change to one reader therefore needs the
    // same change in the other.
    EXPECT_EQ(PaletteJson::read(text), PaletteJson::readThoroughly(text)) << text;
  }
}

TEST(PaletteFilesTest, JsonUpToTheBoundsIsRead) {
  // creature, the list of bytes and its 8, "x" and its 65,525: 65,536 values.
  std::string values = "0";
  // Starts at 1 because the text already holds the first 0. The count is 1 + 1 + 8 + 1 + 65,525 =
  // 65,536, so the record's own object is not counted.
  for (int k = 1; k < 65525; ++k) values += ",0";
  EXPECT_TRUE(std::holds_alternative<PaletteContent>(PaletteFile::read(
      "[{\"creature\": 1, \"bytes\": [1, 2, 3, 4, 5, 6, 7, 8], \"x\": [" + values + "]}]")))
      << "a record of 65,536 values";
  // The object is level 1 and the 63 lists inside it reach level 64, the deepest allowed. It also
  // shows that a single record may stand without a list around it.
  const PaletteContent content =
      contentOf(PaletteFile::read("{\"creature\": 1, \"bytes\": [1, 2, 3, 4, 5, 6, 7, 8], \"x\": " +
                                  std::string(63, '[') + std::string(63, ']') + "}"));
  EXPECT_EQ(content.entries, (std::vector<PaletteEntry>{{1, {1, 2, 3, 4, 5, 6, 7, 8}}}));
}

// Each row pins the full refusal. Broken JSON and broken bounds are placed by line and column. A
// fault in a record is placed by creature, or by record number while the creature is not known.
// bytes[7] counts from 0, but records and colours count from 1.
TEST(PaletteFilesTest, AMalformedJsonPaletteIsRefusedWithItsPlace) {
  struct Case {
    std::string text;
    std::string refusal;
  };
  const std::string bytes = R"("bytes": [1, 2, 3, 4, 5, 6, 7, 8])";
  // 65,535 values after "creature" and the list: one more than a record may hold.
  std::string values = "0";
  // With creature and the list x itself this makes 65,537 values.
  for (int k = 1; k < 65535; ++k) values += ",0";
  // The columns can be checked by counting. In the row with "bytes" and 100,000 brackets, the
  // first bracket is at column 27 and opens level 3, so level 65 is at column 89. In the row with
  // "file" the object is level 1 and the brackets start at column 10, so the 64th of them, level
  // 65, is at column 73. Where forms disagree, bytes 1 and 2 are 2 * 256 + 1 = 513 against a value
  // of 9: with two forms only, neither can be told to be the edited one.
  const std::vector<Case> cases{
      {"[\n  {\"creature\": 1,\n   \"bytes\": [1, 2,, 3]}\n]",
       "line 3, column 19: syntax error while parsing value - unexpected ','; expected '[', '{', "
       "or a literal"},
      {"[{\"creature\": 1, " + bytes + "}",
       "line 1, column 52: syntax error while parsing array - "
       "unexpected end of input; expected ']'"},
      {"[{\"creature\": 1, " + bytes + "}, {\"creature\": 1, " + bytes + "}]",
       "creature 1: given twice (records 1 and 2)"},
      {R"([{"creature": 2, "bytes": [1, 2, 3, 4, 5, 6, 7, 8, 9]}])",
       "creature 2: bytes: 8 values expected, not 9"},
      {R"([{"creature": 2, "bytes": [1, 2, 3, 4, 5, 6, 7, 256]}])",
       "creature 2: bytes[7]: 256 is not a byte (0 to 255)"},
      {R"([{"creature": 2, "bytes": [1, 2, 3, 4, 5, 6, 7, 2.5]}])",
       "creature 2: bytes[7]: 2.5 is not a byte (0 to 255)"},
      {R"([{"creature": 2, "bytes": [1, 2, 3, 4, 5, 6, 7, -1]}])",
       "creature 2: bytes[7]: -1 is not a byte (0 to 255)"},
      {R"([{"creature": 2, "colours": [{"rgb": "#GGG"}, {"value": 1}, {"value": 1}, {"value": 1}]}])",
       "creature 2: colour 1 (normal 1): rgb: not a hex digit after #"},
      {R"([{"creature": 2, "colours": [{"rgb": "red"}, {"value": 1}, {"value": 1}, {"value": 1}]}])",
       "creature 2: colour 1 (normal 1): rgb: #RRGGBB or #RGB expected"},
      {R"([{"creature": 2, "colours": [{"value": 1}, {"value": 65536}, {"value": 1}, {"value": 1}]}])",
       "creature 2: colour 2 (normal 2): value: a number from 0 to 65535 expected"},
      {R"([{"creature": 2, "colours": [{"value": 1}, {"value": 1}, {"r": 1, "g": 2}, {"value": 1}]}])",
       "creature 2: colour 3 (shiny 1): r, g and b go together"},
      {R"([{"creature": 2, "colours": [{"value": 1}, {"value": 1}, {"r": 32, "g": 0, "b": 0}, {}]}])",
       "creature 2: colour 3 (shiny 1): r: a channel from 0 to 31 expected"},
      {R"([{"creature": 2, "colours": [{"value": 1}, {"value": 1}, {"value": 1}, {}]}])",
       "creature 2: colour 4 (shiny 2): rgb or value needed"},
      {R"([{"creature": 2, "colours": [{"value": 1}, {"value": 1}, {"value": 1}]}])",
       "creature 2: colours: 4 expected (normal 1, normal 2, shiny 1, shiny 2)"},
      {R"([{"creature": 2, "colours": [{"value": 1}, {"value": 1}, {"value": 1}, {"value": 1},
          {"value": 1}]}])",
       "creature 2: colours: 4 expected (normal 1, normal 2, shiny 1, shiny 2)"},
      {"[{\"creature\": 2, " + bytes + R"(, "colours": [{"value": 9}, {}, {}, {}]}])",
       "creature 2: colour 1 (normal 1): its forms disagree (bytes 513, value 9); change one of "
       "them, or give one alone"},
      {R"([{"creature": 2, "colours": [{"value": 9, "rgb": "#FFFFFF"}, {}, {}, {}]}])",
       "creature 2: colour 1 (normal 1): its forms disagree (value 9, rgb #FFFFFF); change one of "
       "them, or give one alone"},
      {"[{" + bytes + "}]", "record 1: no creature"},
      {R"([{"creature": 0, "bytes": []}])",
       "record 1: creature: a number from 1 to 32767 expected"},
      {R"([{"creature": 32768, "bytes": []}])",
       "record 1: creature: a number from 1 to 32767 expected"},
      {R"([{"creature": 5}])", "creature 5: bytes or colours needed"},
      {"[1]", "record 1: an object expected"},
      // A number past a double's range is the library's other refusal (found by the fuzzer).
      {"[{\"creature\": 1,\n  \"bytes\": [3e1485]}]", "line 2, column 13: a number too large"},
      {"{\"creature\": 5, \"bytes\": 5}", "creature 5: bytes: 8 values expected"},
      {"  \n",
       "line 1, column 1: not a palette (the JSON of --show --json, a GIMP palette or a "
       "JASC-PAL file)"},
      {"creature 1",
       "line 1, column 1: not a palette (the JSON of --show --json, a GIMP palette "
       "or a JASC-PAL file)"},
      // Nesting no palette needs, however deep, is refused where it passes 64 levels.
      {std::string(100000, '[') + std::string(100000, ']'),
       "line 1, column 65: nested deeper than 64 levels"},
      {"[{\"creature\": 1, \"bytes\": " + std::string(100000, '[') + "1",
       "line 1, column 89: nested deeper than 64 levels"},
      {"{\"creature\": 1,\n \"file\": " + std::string(64, '[') + std::string(64, ']') + "}",
       "line 2, column 73: nested deeper than 64 levels"},
      // A record of more values than any holds, at the value past the bound.
      {"[{\"creature\": 1, \"x\": [" + values + "]}]",
       "line 1, column 131093: a record of more than 65536 values"},
      // A key said twice is refused rather than one of them taken unseen.
      {R"([{"creature": 1, "creature": 2, )" + bytes + "}]",
       "line 1, column 18: \"creature\" given twice in one object"},
      {"[{\"creature\": 1, " + bytes +
           R"(, "colours": [{"value": 1, "v\"al": 2, "v\"al": 3}, {}, {}, {}]}])",
       "line 1, column 90: \"v\\\"al\" given twice in one object"},
      // Bytes after the outer value, a zero byte first or not.
      {"[{\"creature\": 1, " + bytes + "}]\n" + std::string(1, '\0') + "{garbage",
       "line 2, column 1: bytes after the end of the palette"},
      {"{\"creature\": 1, " + bytes + "}  \t\r\n" + std::string(1, '\0'),
       "line 2, column 1: bytes after the end of the palette"},
      {"[{\"creature\": 1, " + bytes + "}] [",
       "line 1, column 54: syntax error while parsing value - unexpected '['; expected end of "
       "input"},
  };
  for (const Case& c : cases) {
    const PaletteReading reading = PaletteFile::read(c.text);
    // Checked first because std::get throws when the variant holds the other type; the text
    // printed shows which row was wrongly accepted.
    ASSERT_TRUE(std::holds_alternative<std::string>(reading)) << c.text;
    EXPECT_EQ(std::get<std::string>(reading), c.refusal) << c.text;
  }
}

TEST(PaletteFilesTest, GimpAndJascReadBackTheRecordTheyWrite) {
  for (const Record& bytes : records) {
    // Bit 15 is no colour: an 8-bit palette cannot carry it.
    Record colours = bytes;
    // The odd bytes are the high halves of the four values, and 0x7F clears their bit 15: FF FF
    // becomes FF 7F, and 00 80 becomes 00 00.
    for (std::size_t k = 1; k < 8; k += 2) colours[k] &= 0x7F;
    // Both texts go through PaletteFile::read, so the test also covers telling the formats apart
    // by their content.
    for (const auto& [format, text] :
         {std::pair{PaletteFormat::Gimp, GimpPalette::write(bytes, "creature 10")},
          std::pair{PaletteFormat::Jasc, JascPalette::write(bytes)}}) {
      const PaletteContent content = contentOf(PaletteFile::read(text));
      EXPECT_EQ(content.format, format);
      ASSERT_EQ(content.entries.size(), 1u) << text;
      // No creature number comes back, even though the GIMP palette is named "creature 10": the
      // name is not read as one. The caller has to know whose colours these are.
      EXPECT_EQ(content.entries[0], (PaletteEntry{std::nullopt, colours})) << text;
      EXPECT_TRUE(content.notes.empty());
    }
  }
}

TEST(PaletteFilesTest, GimpAndJascAsTheirReadersExpectThem) {
  // Channels are padded to three places and a tab comes before the name. The numbers are the
  // widened ones: 222, 41, 33 is #DE2921.
  EXPECT_EQ(
      GimpPalette::write(records[0], "creature 1"),
      "GIMP Palette\nName: creature 1\nColumns: 4\n#\n"
      "222  41  33\tnormal 1\n140 140  82\tnormal 2\n156  49 255\tshiny 1\n140   8 115\tshiny 2\n");
  // This format has no names, so the order of the lines alone says which colour is which. Its
  // lines end in CR LF, its second line is the version and its third the count.
  EXPECT_EQ(JascPalette::write(records[0]),
            "JASC-PAL\r\n0100\r\n4\r\n222 41 33\r\n140 140 82\r\n156 49 255\r\n140 8 115\r\n");
}

TEST(PaletteFilesTest, GimpAndJascRoundAndSayWhatAColourBecame) {
  const PaletteContent gimp = contentOf(PaletteFile::read(
      "GIMP Palette\r\nName: mine\r\n# a comment\r\n\r\n255 57 32 fire\r\n0 0 0\r\n"
      "\t4\t4\t4\r\n255 255 255 white\r\n"));
  // 255, 57, 32 becomes 0x10FF, bytes FF 10. 4, 4, 4 rounds down to black, which also earns a
  // note; pure black and white are exact and earn none.
  EXPECT_EQ(gimp.entries[0].bytes, (Record{0xFF, 0x10, 0, 0, 0, 0, 0xFF, 0x7F}));
  EXPECT_EQ(gimp.notes,
            (std::vector<std::string>{"line 5: #FF3920 -> #FF3921", "line 7: #040404 -> #000000"}));
  // Plain line feeds and a blank line at the end are taken too, though the writer uses CR LF.
  const PaletteContent jasc =
      contentOf(PaletteFile::read("JASC-PAL\n0100\n4\n255 57 32\n0 0 0\n0 0 0\n0 0 0\n\n"));
  EXPECT_EQ(jasc.entries[0].bytes, (Record{0xFF, 0x10, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(jasc.notes, std::vector<std::string>{"line 4: #FF3920 -> #FF3921"});
}

TEST(PaletteFilesTest, AMalformedGimpOrJascPaletteIsRefusedWithItsPlace) {
  const std::string four = "1 2 3\n1 2 3\n1 2 3\n1 2 3\n";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"GIMP Palette\n1 2 3\n",
       "line 3, column 1: 1 colours; a record holds exactly 4 (normal 1, "
       "normal 2, shiny 1, shiny 2)"},
      {"GIMP Palette\n" + four + "4 5 6\n",
       "line 6, column 1: 5 colours; a record holds exactly 4 (normal 1, normal 2, shiny 1, "
       "shiny 2); --entries=K takes the four from entry K"},
      {"GIMP Palette\nName: x\n#\n" + four + "4 5 6\n7 8 9\n",
       "line 8, column 1: 6 colours; a record holds exactly 4 (normal 1, normal 2, shiny 1, "
       "shiny 2); --entries=K takes the four from entry K"},
      {"GIMP Palette\n" + four + "4 5 6\n7 8 9\n",
       "line 6, column 1: 6 colours; a record holds exactly 4 (normal 1, normal 2, shiny 1, "
       "shiny 2); --entries=K takes the four from entry K"},
      {"GIMP Palette\n1 2 3\n1 256 3\n", "line 3, column 3: 256 is above 255"},
      {"GIMP Palette\n1 2 3\n1 2\n", "line 3, column 4: a colour needs three channels"},
      {"GIMP Palette\n1 2 3\n1 x 3\n", "line 3, column 3: not a channel from 0 to 255"},
      {"GIMP Palette\n1 2 3\n1 2.5 3\n", "line 3, column 3: not a channel from 0 to 255"},
      {"GIMP Palette\n1 -2 3\n", "line 2, column 3: not a channel from 0 to 255"},
      {"GIMP Palettes\n" + four, "line 1, column 1: not a GIMP palette"},
      {"JASC-PAL\n0100\n16\n" + four,
       "line 3, column 1: 16 colours; a record holds exactly 4 "
       "(normal 1, normal 2, shiny 1, shiny 2); --entries=K takes the four from entry K"},
      {"JASC-PAL\n0100\nfour\n" + four,
       "line 3, column 1: the count of colours expected, not 'four'"},
      {"JASC-PAL\n0200\n4\n" + four, "line 2, column 1: version 0100 expected"},
      {"JASC-PAL\n0100\n4\n1 2 3\n",
       "line 5, column 1: 1 colours; a record holds exactly 4 "
       "(normal 1, normal 2, shiny 1, shiny 2)"},
      {"JASC-PAL\n0100\n4\n1 2 3 name\n", "line 4, column 1: a JASC-PAL colour is three channels"},
      {"JASC-PAL\n0100\n4\n1 2 300\n", "line 4, column 5: 300 is above 255"},
  };
  for (const auto& [text, refusal] : cases) {
    const PaletteReading reading = PaletteFile::read(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(reading)) << text;
    EXPECT_EQ(std::get<std::string>(reading), refusal) << text;
  }
}

// Header lines a GIMP palette may hold, whatever their values; a byte-order mark before any format.
TEST(PaletteFilesTest, HeaderLinesAndAByteOrderMarkAreTaken) {
  const std::string colours = "1 2 3\n4 5 6\n7 8 9\n10 11 12\n";
  // Worked out by rounding c * 31 / 255: 1 to 4 give 0 and 5 to 12 give 1. So 4, 5, 6 is stored as
  // 0, 1, 1, which is 0x0420, bytes 20 04, and the last two colours are both 0x0421.
  const Record bytes{0x00, 0x00, 0x20, 0x04, 0x21, 0x04, 0x21, 0x04};
  const std::string bom = "\xEF\xBB\xBF";
  // Columns may say 16 or 0 beside four colours: it is not taken for their count. The JSON row has
  // the same bytes in decimal, so one expected record serves all rows.
  const std::vector<std::pair<std::string, PaletteFormat>> texts{
      {"GIMP Palette\nName: x\nColumns: 16\n#\n" + colours, PaletteFormat::Gimp},
      {"GIMP Palette\nColumns: 0\n" + colours, PaletteFormat::Gimp},
      {bom + "GIMP Palette\n" + colours, PaletteFormat::Gimp},
      {bom + "JASC-PAL\r\n0100\r\n4\r\n" + colours, PaletteFormat::Jasc},
      {bom + R"([{"creature": 1, "bytes": [0, 0, 32, 4, 33, 4, 33, 4]}])", PaletteFormat::Json},
  };
  for (const auto& [text, format] : texts) {
    const PaletteContent content = contentOf(PaletteFile::read(text));
    EXPECT_EQ(content.format, format) << text;
    ASSERT_EQ(content.entries.size(), 1u) << text;
    EXPECT_EQ(content.entries[0].bytes, bytes) << text;
  }
}

// An 8-bit colour says nothing of bit 15: an edit of one whose bit 15 is set keeps it.
TEST(PaletteFilesTest, An8BitEditOfABit15ColourKeepsBit15) {
  std::string json = jsonOf({records[2]});  // normal 1 is 0xFFFF, #FFFFFF
  const std::string from = R"("rgb":"#FFFFFF")";
  // Replaces the first match, normal 1. Its other forms still say 0xFFFF, and the new colour alone
  // would be 0x001F; with the old bit 15 it is 0x801F, bytes 1F 80.
  json.replace(json.find(from), from.size(), R"("rgb":"#FF0000")");
  const PaletteContent content = contentOf(PaletteFile::read(json));
  ASSERT_EQ(content.entries.size(), 1u);
  EXPECT_EQ(content.entries[0].bytes[0], 0x1F);
  EXPECT_EQ(content.entries[0].bytes[1], 0x80) << "bit 15 kept";
}

// A larger GIMP or JASC-PAL palette gives the four from entry K; the palette --show writes for
// several creatures gives each creature's record back at 4 times its place.
TEST(PaletteFilesTest, EntriesTakeFourColoursOfALargerPalette) {
  // Twelve entries in each palette, four to a creature, starting at creature 10.
  const std::string gimp = GimpPalette::write(records, 10, "image.rom creatures 10-12");
  const std::string jasc = JascPalette::write(records);
  for (const std::string& text : {gimp, jasc}) {
    for (std::size_t r = 0; r < records.size(); ++r) {
      Record colours = records[r];
      for (std::size_t k = 1; k < 8; k += 2) colours[k] &= 0x7F;
      // The second argument counts colours from 0, not creatures: the third record starts at entry
      // 8. Giving it, even as 0, lifts the rule that a palette holds exactly four colours.
      const PaletteContent content = contentOf(PaletteFile::read(text, 4 * r));
      ASSERT_EQ(content.entries.size(), 1u) << text;
      EXPECT_EQ(content.entries[0], (PaletteEntry{std::nullopt, colours})) << r << text;
    }
    // Between two creatures' records, four entries all the same.
    EXPECT_TRUE(std::holds_alternative<PaletteContent>(PaletteFile::read(text, 2)));
  }
  // A rounding note names the line the colour is on.
  const std::string sixteen = "GIMP Palette\n" + std::string("0 0 0\n") + "1 1 1\n2 2 2\n3 3 3\n" +
                              "255 57 32\n5 5 5\n6 6 6\n7 7 7\n";
  EXPECT_EQ(contentOf(PaletteFile::read(sixteen, 4)).notes,
            (std::vector<std::string>{"line 6: #FF3920 -> #FF3921", "line 7: #050505 -> #080808",
                                      "line 8: #060606 -> #080808", "line 9: #070707 -> #080808"}));
  // Entries run from 0 to 11, so 8 is the last start that leaves four, and 9 would need entry 12.
  // The JASC-PAL count must match the lines found, whether it is too high or too low, even when
  // the four wanted are there. JSON refuses a start of 0 as well, as its records are chosen by
  // creature.
  const std::vector<std::tuple<std::string, std::size_t, std::string>> refused{
      {gimp, 9,
       "line 17, column 1: 12 colours; --entries=9 takes entries 9 to 12 (counted from 0)"},
      {jasc, 100,
       "line 16, column 1: 12 colours; --entries=100 takes entries 100 to 103 (counted from 0)"},
      {"JASC-PAL\n0100\n8\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n", 0,
       "line 9, column 1: 5 colours; the count on line 3 says 8"},
      {"JASC-PAL\n0100\n4\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n", 0,
       "line 8, column 1: 5 colours; the count on line 3 says 4"},
      {jsonOf(records), 0,
       "line 1, column 1: a JSON palette names its creatures; --entries picks four colours of a "
       "GIMP or JASC-PAL palette"},
  };
  for (const auto& [text, first, refusal] : refused) {
    const PaletteReading reading = PaletteFile::read(text, first);
    ASSERT_TRUE(std::holds_alternative<std::string>(reading)) << text;
    EXPECT_EQ(std::get<std::string>(reading), refusal) << text;
  }
}

}  // namespace
}  // namespace tindre
