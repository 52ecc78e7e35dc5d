// The preview beside the grid: what a typed line makes, the marks, and what reaches the panel.
#include "editor/colour_preview.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/recording_pictures.h"

namespace tindre {
namespace {

using platform::PanelPicture;

// Creature 1 of the sample image: 0x10BB, 0x2A31, 0x7CD3, 0x3831.
constexpr ColourPreview::Bytes sample{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};

// Keeps every picture the preview shows.
struct RecordingPanel : platform::SidePanel {
  // Pictures are copied in the order they come, so the size of shown counts the redraws and back()
  // is the latest one.
  void showPanel(const PanelPicture& picture) override { shown.push_back(picture); }
  std::vector<PanelPicture> shown;
};

// Takes a row counted from 1 and returns its glyphs without the trailing blanks. On a row of
// blanks find_last_not_of gives npos, which wraps to 0 when 1 is added, so the whole text is
// erased and the row reads as "".
std::string textOf(const PanelPicture& picture, int row) {
  std::string text;
  for (const platform::PanelCell& cell : picture[row - 1]) text.push_back(cell.glyph);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

RecordRead readOf(const ColourPreview::Bytes& bytes) {
  RecordRead read;
  read.creature = 1;
  read.bytes = bytes;
  return read;
}

// The value is rounded before its range is checked, and a half goes to the even neighbour: "254.5"
// and "253.5" both make 254, while "255.5" becomes 256 and is refused. Likewise "-0.4" rounds to 0
// and passes, but "-0.6" rounds to -1 and does not. An empty byte in the table means the line is
// refused.
TEST(ColourPreviewTest, ALineMakesTheByteThePromptWouldWrite) {
  const struct {
    const char* line;
    std::optional<int> byte;
  } cases[] = {
      {"12", 12},  {"0", 0},      {"255", 255},  {"254.5", 254}, {"253.5", 254},
      {"-0.4", 0}, {"&HFF", 255}, {"&o17", 15},  {"1e2", 100},   {" 7 ", 7},
      {"1 2", 12}, {"", 0},       {"   ", 0},    {"255.5", {}},  {"256", {}},
      {"-1", {}},  {"-0.6", {}},  {"40000", {}}, {"1E39", {}},   {"abc", {}},
      {"12x", {}}, {"1,2", {}},   {"=", {}},     {"&H", 0},      {"\"1\"", {}},
  };
  for (const auto& c : cases) {
    const auto byte = ColourPreview::byteOfLine(c.line);
    // A refused line compares as nullopt, which keeps it apart from the 0 that an empty line
    // makes.
    EXPECT_EQ(byte ? std::optional<int>(*byte) : std::nullopt, c.byte) << '"' << c.line << '"';
  }
}

// Marks as a test writes them, one letter a colour: '-' none, 'T' typed, 'U' unchanged.
SwatchMark markOf(char letter) {
  return letter == 'T'   ? SwatchMark::Typed
         : letter == 'U' ? SwatchMark::Unchanged
                         : SwatchMark::None;
}

// A prompt's number is the index of the byte it asks for, two bytes to a colour with the low one
// first. Prompt 3 is thus the high byte of the second colour, and "&H7F" turns 0x2A31 into 0x7F31.
TEST(ColourPreviewTest, OnlyTheCurrentPromptsColourChangesOrIsMarked) {
  const struct {
    int prompt;
    const char* line;
    std::array<std::uint16_t, 4> values;
    const char* marks;
  } cases[] = {
      {0, "", {0x10BB, 0x2A31, 0x7CD3, 0x3831}, "----"},
      {0, "255", {0x10FF, 0x2A31, 0x7CD3, 0x3831}, "T---"},
      {1, "0", {0x00BB, 0x2A31, 0x7CD3, 0x3831}, "T---"},
      {3, "&H7F", {0x10BB, 0x7F31, 0x7CD3, 0x3831}, "-T--"},
      {4, "x", {0x10BB, 0x2A31, 0x7CD3, 0x3831}, "--U-"},
      {7, "300", {0x10BB, 0x2A31, 0x7CD3, 0x3831}, "---U"},
      {6, "49", {0x10BB, 0x2A31, 0x7CD3, 0x3831}, "---T"},
      {8, "12", {0x10BB, 0x2A31, 0x7CD3, 0x3831}, "----"},  // every byte written: no prompt
  };
  // The mark tells whether the line makes a byte, not whether the colour differs: "49" at prompt 6
  // is 0x31, the byte already there, and still counts as typed. An empty line neither changes nor
  // marks the colour, although byteOfLine makes 0 of it.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "prompt " << c.prompt << " '" << c.line << "'");
    const auto shown = ColourPreview::swatches(sample, c.prompt, c.line);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(shown[k].colour.value, c.values[k]) << "colour " << k;
      EXPECT_EQ(shown[k].colour.rgb, ColourFormat::rgbOf(c.values[k])) << "colour " << k;
      EXPECT_EQ(shown[k].mark, markOf(c.marks[k])) << "colour " << k;
    }
  }
}

// Walks one preview through a whole edit. The steps build on each other: each write changes the
// bytes that later pictures start from.
TEST(ColourPreviewTest, ThePanelShowsFromTheRecordOnAndFollowsItsWrites) {
  RecordingPanel panel;
  ColourPreview preview(panel);
  // The file name and the creature number are typed before the record is read.
  preview.lineTyped("image.rom");
  // "1" would make a valid byte, so the panel stays empty because no record is read yet, not
  // because the line is refused.
  preview.lineTyped("1");
  EXPECT_TRUE(panel.shown.empty());

  preview.recordRead(readOf(sample));
  ASSERT_EQ(panel.shown.size(), 1u);
  // Entry 0 is row 1. The RGB text widens each five-bit part to eight bits, lowest bits first as
  // red: 0x10BB holds 27, 5 and 4, which become DE, 29 and 21.
  const std::vector<std::string> first{"",
                                       "",
                                       "      normal 1",
                                       "      #DE2921 0x10BB",
                                       "",
                                       "      normal 2",
                                       "      #8C8C52 0x2A31",
                                       "",
                                       "      shiny 1",
                                       "      #9C31FF 0x7CD3",
                                       "",
                                       "      shiny 2",
                                       "      #8C0873 0x3831"};
  for (int row = 1; row <= 30; ++row)
    EXPECT_EQ(textOf(panel.shown.back(), row), row <= 13 ? first[row - 1] : "") << "row " << row;
  // Here the indexes count from 0: [2] is row 3, the first colour's name, and [12] is row 13, the
  // last colour's value.
  for (int column = 1; column <= 4; ++column) {
    EXPECT_EQ(panel.shown.back()[2][column].background, (Rgb{0xDE, 0x29, 0x21}));
    EXPECT_EQ(panel.shown.back()[12][column].background, (Rgb{0x8C, 0x08, 0x73}));
  }
  EXPECT_EQ(panel.shown.back()[2][0].background, Rgb{}) << "a gap after the grid";

  preview.lineTyped("25x");  // the key wait before the first prompt takes no line
  preview.promptFor(0);
  preview.lineTyped("");  // the first prompt's empty line changes nothing
  EXPECT_EQ(panel.shown.size(), 1u);
  preview.lineTyped("25x");
  EXPECT_EQ(textOf(panel.shown.back(), 3), "      normal 1 unchanged");
  EXPECT_EQ(textOf(panel.shown.back(), 4), "      #DE2921 0x10BB");

  preview.byteWritten(0, 0xFF);
  EXPECT_EQ(textOf(panel.shown.back(), 3), "      normal 1") << "a write ends the typed line";
  EXPECT_EQ(textOf(panel.shown.back(), 4), "      #FF3921 0x10FF");
  // Counted afresh, so the check does not depend on how many pictures the steps before it drew.
  std::size_t count = panel.shown.size();
  preview.lineTyped("7");
  EXPECT_EQ(panel.shown.size(), count) << "no prompt asks between a write and the next prompt";

  // The prompt for byte 3 marks the second colour, whose high byte it is.
  preview.promptFor(3);
  // Byte 3 becomes 0, so 0x2A31 shows as 0x0031 while the line is only typed.
  preview.lineTyped("0");
  EXPECT_EQ(textOf(panel.shown.back(), 6), "      normal 2 typed");
  EXPECT_EQ(textOf(panel.shown.back(), 7), "      #8C0800 0x0031");
  preview.byteWritten(3, 0);

  // Once the eighth byte is written no line is a value any more.
  preview.promptFor(7);
  preview.byteWritten(7, 0x38);
  count = panel.shown.size();
  preview.lineTyped("7");
  EXPECT_EQ(panel.shown.size(), count);
}

using tindre::testing::RecordingPictures;

TEST(ColourPreviewTest, TheLooksFollowTheTypedLineAndTheWrittenBytes) {
  RecordingPanel panel;
  RecordingPictures pictures;
  pictures.room = {23, 30};
  // These outlive the preview, whose callback fills them by reference.
  std::vector<std::pair<std::int16_t, RecordBytes>> asked;
  std::vector<platform::PictureRoom> rooms;
  ColourPreview preview(panel, {&pictures, [&](std::int16_t creature, const RecordBytes& shown,
                                               platform::PictureRoom room) {
                                  asked.emplace_back(creature, shown);
                                  rooms.push_back(room);
                                  // The picture's only colour takes its red from byte 0 of the
                                  // bytes asked for, so the checks below can read from the shown
                                  // picture which bytes it was made of.
                                  return std::optional<platform::IndexedPicture>(
                                      platform::IndexedPicture{1, 1, {0}, {{shown[0], 0, 0}}});
                                }});
  preview.recordRead(readOf(sample));
  ASSERT_TRUE(pictures.shown);
  EXPECT_EQ(pictures.shown->colours[0].red, 0xBB);
  // Below the swatches, inside the panel.
  EXPECT_GT(pictures.shownBox.row, 13);
  // Rows and columns count from 1, so a box ends at its start plus its size minus 1.
  EXPECT_LE(pictures.shownBox.row + pictures.shownBox.rows - 1, platform::gridRows);
  EXPECT_GT(pictures.shownBox.column, platform::gridColumns);
  EXPECT_LE(pictures.shownBox.column + pictures.shownBox.columns - 1, platform::panelTerminalColumns);
  preview.promptFor(0);
  preview.lineTyped("1");
  EXPECT_EQ(pictures.shown->colours[0].red, 1) << "live while typed";
  preview.lineTyped("12x");  // refused: the colour as written
  EXPECT_EQ(pictures.shown->colours[0].red, 0xBB);
  preview.byteWritten(0, 7);
  // The written 7 replaces 0xBB as the byte shown when no line is typed.
  EXPECT_EQ(pictures.shown->colours[0].red, 7);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().first, 1);
  // Laid out for the room the display gives the picture's box.
  EXPECT_EQ(pictures.roomAskedFor, ColourPreview::pictureBox);
  EXPECT_EQ(rooms.back(), pictures.room);
}

TEST(ColourPreviewTest, WithoutPicturesTheirPlaceSaysSo) {
  RecordingPanel panel;
  RecordingPictures pictures;
  pictures.shows = false;
  // The callback returns no picture either; the test looks only at the text left in the picture's
  // place.
  ColourPreview preview(panel,
                        {&pictures, [](std::int16_t, const RecordBytes&, platform::PictureRoom) {
                           return std::optional<platform::IndexedPicture>();
                         }});
  preview.recordRead(readOf(sample));
  EXPECT_FALSE(pictures.shown);
  EXPECT_EQ(textOf(panel.shown.back(), ColourPreview::pictureBox.row), " no colour, no picture");
  // Without --sprite nothing is said.
  RecordingPanel plain;
  // Built with the panel alone, the preview has no pictures to miss, so the same row stays blank.
  ColourPreview without(plain);
  without.recordRead(readOf(sample));
  EXPECT_EQ(textOf(plain.shown.back(), ColourPreview::pictureBox.row), "");
}

}  // namespace
}  // namespace tindre
