// The picker's loop and its image store over the shared fakes of the display and the keys, on a
// real image in a scratch folder: what the keys change on the screen and in the file, the way to
// another creature, the refusals, and the summary the store keeps.
#include "picker/picker_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "palette/colour_format.h"
#include "palette/palette_table.h"
#include "picker/picker_image.h"
#include "platform/posix/posix_file_system.h"
#include "support/fake_cell_display.h"
#include "support/recording_pictures.h"
#include "support/fake_key_source.h"
#include "support/forwarding_file_system.h"
#include "support/scratch_directory.h"

namespace {

using namespace tindre;
using picker::PickerSession;
using platform::PointerReport;
namespace scan = platform::scan;

// Creature 1 starts with 0x10BB, so R is 27 and one step right makes the first byte BC.
constexpr RecordBytes first{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};
// The zero byte in this record would cut a string built from a plain char pointer; text() and
// recordIn() go by length and keep it.
constexpr RecordBytes second{0x8E, 0x41, 0xD3, 0x25, 0x00, 0x0A, 0xFF, 0x10};

// An image that ends with creature 3's record, creatures 1 and 2 as the sample's.
std::string imageBytes(std::size_t length = PaletteTable::offsetOf(4)) {
  // The buffer reaches at least to creature 3, so both records can be filled in full even when the
  // length asked for ends inside creature 2. The cut is made afterwards. Creature 3 keeps the
  // filler 0x55.
  std::string bytes(std::max<std::size_t>(length, PaletteTable::offsetOf(3)), '\x55');
  for (std::size_t k = 0; k < 8; ++k) {
    bytes[PaletteTable::offsetOf(1) + k] = static_cast<char>(first[k]);
    bytes[PaletteTable::offsetOf(2) + k] = static_cast<char>(second[k]);
  }
  bytes.resize(length);  // an image may end inside a record
  return bytes;
}

// The image must reach the record's start, or substr throws; one that ends inside the record gives
// fewer than eight bytes.
std::string recordIn(const std::string& image, std::int16_t creature) {
  return image.substr(PaletteTable::offsetOf(creature), 8);
}
std::string text(const RecordBytes& bytes) {
  return {bytes.begin(), bytes.end()};
}


// Writes go through until `allowed` bytes are written, then the medium is full.
class FillingDisk : public tindre::testing::ForwardingFileSystem {
 public:
  using tindre::testing::ForwardingFileSystem::ForwardingFileSystem;
  platform::Transfer writeAt(platform::FileHandle handle, std::uint32_t offset,
                             std::span<const char> bytes) override {
    // No bytes moved and no error given is what a full medium looks like here; the store reports
    // it as "Disk full".
    if (allowed == 0) return {0, {}};
    // This counts calls, not bytes. It equals bytes because the store hands over one byte per
    // call: with allowed at 3, three of the eight reach the file. A store that wrote in larger
    // pieces would need bytes.size() here.
    --allowed;
    return inner_.writeAt(handle, offset, bytes);
  }
  int allowed = 1000;
};

// Tests queue keys and steps first and then call run(), which blocks until the picker ends.
// Whenever the keys run out, the next step checks the screen and types on. The last step has to
// type something that ends the picker.
class PickerSessionTest : public tindre::testing::ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    writeFile("image.rom", imageBytes());
    // The step is moved out and removed before it runs, so it runs once and may itself add to the
    // queue.
    keys.onStarved = [this] {
      if (atWaits.empty()) return;
      const std::function<void()> next = std::move(atWaits.front());
      atWaits.pop_front();
      next();
    };
  }
  void TearDown() override {
    // Without this a picker that ended early would skip the remaining steps, and their checks
    // would pass unseen.
    EXPECT_TRUE(atWaits.empty()) << "the picker ended before every look was taken";
    ScratchDirectory::TearDown();
  }
  // What the test looks at, and types, each time the picker waits for a key with none left.
  void atWait(std::function<void()> check) { atWaits.push_back(std::move(check)); }

  // The picker on creature `creature`, run over the keys typed so far to its end.
  void run(std::int16_t creature = 1) {
    // open() returns an error text or nothing, so false means success. A failed ASSERT leaves only
    // this helper; the test body goes on after it, and steps not taken are then reported in
    // TearDown.
    ASSERT_FALSE(image.open());
    auto record = image.read(creature);
    ASSERT_TRUE(std::holds_alternative<RecordBytes>(record)) << std::get<std::string>(record);
    // The session does not enter the picture itself; whoever runs it does so first.
    display.enterPicture();
    session.run(picker::freshState(creature, std::get<RecordBytes>(record)));
  }
  // The notice row, one above the keys.
  std::string notice() const { return display.rowText(display.pictureSize().rows - 1); }

  platform::posix::PosixFileSystem host;
  // The members refer to one another: files wraps host, image uses both, and session uses display,
  // keys and image. They are built in the order declared, so that order must stay.
  FillingDisk files{host};
  picker::PickerImage image{files, host, "image.rom", false};
  tindre::testing::FakeCellDisplay display;
  tindre::testing::FakeKeySource keys;
  // The address given here is 0, yet the header shows 0xAD45 and then 0xAD4D for the next
  // creature: the session works out the address for the creature it is on.
  PickerSession session{display, keys, image, {"image.rom", 0, picker::ColourShowing::Exact}};
  std::deque<std::function<void()>> atWaits;
};

// Follows one change through its stages: in the state after the key, in the file after w, in the
// "in file" row after that, and in the summary after the end.
TEST_F(PickerSessionTest, AKeyChangesTheScreenAndWTheFileAndTheInFileRow) {
  keys.typeExtended(scan::Right);
  atWait([&] {
    EXPECT_EQ(display.rowText(3), "to write:  BC*10 31 2A D3 7C 31 38");
    EXPECT_EQ(recordIn(readFile("image.rom"), 1), text(first)) << "nothing before w";
    keys.type('w');
  });
  atWait([&] {
    EXPECT_EQ(display.rowText(2), "in file:   BC 10 31 2A D3 7C 31 38");
    // All eight bytes count as written although one differs.
    EXPECT_EQ(notice(), "written: creature 1 (8 of 8 bytes)");
    // After the write file and edited are equal, so q ends the picker without a question.
    keys.type('q');
  });
  run();
  EXPECT_EQ(recordIn(readFile("image.rom"), 1), std::string("\xBC\x10\x31\x2A\xD3\x7C\x31\x38", 8));
  EXPECT_EQ(session.state().file, session.state().edited);
  const auto lines = image.summaryLines(std::nullopt, PastedCommand{});
  // Two lines for a creature that was written: what changed, and a command that puts the old bytes
  // back.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "tindre: image.rom creature 1 at 0xAD45: BB 10 31 2A D3 7C 31 38 -> BC 10 31 2A D3 7C "
            "31 38 (8 of 8 written)\n");
  // rfind with position 0 can match at the start alone, so this is a test for a prefix; the same
  // form is used further down.
  EXPECT_EQ(lines[1].rfind("undo: tindre --set image.rom 1 0xBB 0x10", 0), 0u) << lines[1];
}

// Records are 8 bytes apart: 0xAD45, 0xAD4D, 0xAD55. The image ends at 0xAD5D, where creature 4
// would begin, so creature 3 is the last that fits. Nothing is changed on the way, so n asks no
// question.
TEST_F(PickerSessionTest, NWalksTheCreaturesAndStopsBeforeOnePastTheEnd) {
  keys.type('n');
  atWait([&] {
    EXPECT_EQ(display.rowText(1), "tindre --pick  image.rom  creature 2 at 0xAD4D");
    EXPECT_EQ(display.rowText(2), "in file:   8E 41 D3 25 00 0A FF 10");
    keys.type('n');
  });
  atWait([&] {
    EXPECT_EQ(display.rowText(1), "tindre --pick  image.rom  creature 3 at 0xAD55");
    keys.type('n');
  });
  atWait([&] {
    // A refused step must leave the old creature in place, with the reason in the notice.
    EXPECT_EQ(display.rowText(1), "tindre --pick  image.rom  creature 3 at 0xAD55");
    EXPECT_NE(notice().find("creature 4 lies past the end of the file"), std::string::npos)
        << notice();
    keys.type('q');
  });
  run();
  EXPECT_EQ(session.state().creature, 3);
}

TEST_F(PickerSessionTest, PAtTheFirstCreatureSaysSoAndStays) {
  keys.type('p');
  atWait([&] {
    EXPECT_EQ(notice(), "creature 1 is the first");
    EXPECT_EQ(display.rowText(1), "tindre --pick  image.rom  creature 1 at 0xAD45");
    keys.type('q');
  });
  run();
  EXPECT_EQ(session.state().creature, 1);
}

TEST_F(PickerSessionTest, AClickAndTheWheelOnABarSetAndMoveIt) {
  const picker::PickerLayout layout = picker::layoutFor(24, 80);
  const picker::ColourBlock& block = layout.blocks[1];
  // Normal 2's G bar: a click at value 20, then two wheel steps down.
  const int row = block.firstBarRow + 1;
  keys.inputs.push_back(PointerReport{PointerReport::Action::Press, 0, row, block.barColumn + 20});
  // The wheel moves the value by one per report wherever on the bar it points: both reports lie on
  // the cell for 0, yet the value goes from 20 to 18.
  keys.inputs.push_back(PointerReport{PointerReport::Action::WheelDown, 0, row, block.barColumn});
  keys.inputs.push_back(PointerReport{PointerReport::Action::WheelDown, 0, row, block.barColumn});
  // A right click sets nothing.
  keys.inputs.push_back(PointerReport{PointerReport::Action::Press, 2, row, block.barColumn + 3});
  atWait([&] {
    EXPECT_EQ(display.rowText(row).substr(static_cast<std::size_t>(block.numberColumn - 1)), "18");
    // q asks because of the change, and d answers it by leaving without writing.
    keys.typeText("qd");
  });
  run();
  // The click also moved the focus: second colour, second bar, so 1 * 3 + 1 = 4. Discarding does
  // not put the edited bytes back, which is why the value can still be read after the end.
  EXPECT_EQ(session.state().focus, 4);
  EXPECT_EQ(picker::barValue(session.state().edited, 4), 18);
}

TEST_F(PickerSessionTest, AFailedWriteAtTheQuestionKeepsThePickerOpenWithTheChanges) {
  files.allowed = 0;
  keys.typeExtended(scan::Right);
  // Here w is the answer to the question and not the plain write key. A failure must cancel the
  // leaving, or the changes would be lost.
  keys.typeText("qw");
  atWait([&] {
    EXPECT_EQ(notice().rfind("not written: Disk full", 0), 0u) << notice();
    EXPECT_EQ(display.rowText(3), "to write:  BC*10 31 2A D3 7C 31 38");
    EXPECT_EQ(display.bells, 1);
    keys.typeText("qd");
  });
  run();
  EXPECT_TRUE(session.state().unsaved());
  EXPECT_EQ(recordIn(readFile("image.rom"), 1), text(first));
}

TEST_F(PickerSessionTest, AWriteCutShortShowsWhatReachedTheFileAndTheSummaryNamesTheError) {
  files.allowed = 3;
  // x swaps the two halves of the record, so the new bytes differ from the old ones in seven of
  // the eight places and a partial write can be seen.
  keys.typeText("xw");
  atWait([&] {
    EXPECT_EQ(notice(), "not written: Disk full (3 of 8 bytes reached the file)");
    EXPECT_EQ(display.rowText(2), "in file:   D3 7C 31 2A D3 7C 31 38");
    // The stars compare with what the file holds now. The first three bytes arrived, so they carry
    // none; the seventh has none either, as it is 31 both before and after the swap.
    EXPECT_EQ(display.rowText(3), "to write:  D3 7C 31 38*BB*10*31 2A*");
    keys.typeText("qd");
  });
  run();
  const std::string partly("\xD3\x7C\x31\x2A\xD3\x7C\x31\x38", 8);
  EXPECT_EQ(recordIn(readFile("image.rom"), 1), partly);
  const auto lines = image.summaryLines(std::nullopt, PastedCommand{});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "tindre: image.rom creature 1 at 0xAD45: BB 10 31 2A D3 7C 31 38 -> D3 7C 31 2A D3 7C "
            "31 38 (3 of 8 written; Disk full)\n");
  // A later write that goes through takes the error out of the summary.
  files.allowed = 1000;
  // The summary adds up the bytes of all writes to a creature: 3 from the cut one and 8 from this
  // one give the 11 looked for below.
  EXPECT_EQ(image.write(1, first).failure, std::nullopt);
  EXPECT_NE(image.summaryLines(std::nullopt, PastedCommand{})[0].find("(11 of 8"),
            std::string::npos);
}

TEST_F(PickerSessionTest, AWriteToAReplacedImageIsRefusedAndTheSummarySaysSo) {
  keys.typeExtended(scan::Right);
  keys.type('w');
  atWait([&] {
    EXPECT_EQ(notice().rfind("not written: ", 0), 0u) << notice();
    EXPECT_NE(notice().find("(0 of 8 bytes reached the file)"), std::string::npos) << notice();
    keys.typeText("qd");
  });
  // This does not use run(), because the file has to be replaced after the store has opened and
  // read it and before w is handled.
  ASSERT_FALSE(image.open());
  auto record = image.read(1);
  writeFile("other.rom", imageBytes());
  // The new file holds the same bytes, so the refusal cannot come from its content; it is a
  // different file under the same name.
  std::filesystem::rename(dir / "other.rom", dir / "image.rom");
  display.enterPicture();
  session.run(picker::freshState(1, std::get<RecordBytes>(record)));
  const auto lines = image.summaryLines(std::nullopt, PastedCommand{});
  // One line and no undo line, since no byte was written.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("(0 of 8 written; the file was replaced or removed meanwhile; "),
            std::string::npos)
      << lines[0];
}

// A paste through the key source: its edges around its characters, taken whole.
void paste(tindre::testing::FakeKeySource& keys, std::string_view text) {
  keys.inputs.push_back(platform::PasteEdge{true});
  for (const char c : text)
    keys.inputs.push_back(platform::KeyStroke{{static_cast<std::uint8_t>(c), 0}});
  keys.inputs.push_back(platform::PasteEdge{false});
}

TEST_F(PickerSessionTest, APastedColourSetsTheFocusedOneAndPastedKeysDoNothing) {
  paste(keys, "xw");
  paste(keys, "q");
  atWait([&] {
    // One bell per paste and not per character: three characters came in two pastes. Taken as
    // keys, x would have swapped the halves and q would have asked or ended the picker.
    EXPECT_EQ(display.bells, 2);
    EXPECT_EQ(display.rowText(3), "to write:  BB 10 31 2A D3 7C 31 38");
    paste(keys, "#FF3921");
  });
  atWait([&] {
    // 39 is 57, and 57 / 8 gives G 7; with R 31 and B 4 the value is 0x10FF. G 7 still fits in the
    // low byte, so the second byte stays 10 and has no star.
    EXPECT_EQ(display.rowText(3), "to write:  FF*10 31 2A D3 7C 31 38");
    keys.typeText("qd");
  });
  run();
  EXPECT_EQ(recordIn(readFile("image.rom"), 1), text(first));
}

TEST_F(PickerSessionTest, BehindTheSmallTerminalsNoticeOnlyLeavingActs) {
  // Rows first: the height is just enough and the width one column short, so this is the edge of
  // what the picker accepts.
  display.resize({24, 79});
  keys.typeExtended(scan::Right);
  keys.type('w');
  atWait([&] {
    EXPECT_EQ(display.rowText(1), "The picker needs 80x24; this terminal is 79x24.");
    EXPECT_FALSE(display.shows("creature"));
    // One bell each for the step and the write. Neither changed anything, so q can end the picker
    // without a question.
    EXPECT_EQ(display.bells, 2);
    keys.type('q');
  });
  run();
  EXPECT_EQ(recordIn(readFile("image.rom"), 1), text(first));
  EXPECT_FALSE(session.state().unsaved());
}

TEST_F(PickerSessionTest, YPutsTheColourOnTheClipboardOrSaysTheTerminalTakesNone) {
  keys.type('y');
  atWait([&] {
    EXPECT_EQ(notice(), "#DE2921: this terminal takes no clipboard copy (OSC 52)");
    display.takesClipboard = true;
    // Tab moves the focus but stays within normal 1, so the same colour is copied.
    keys.typeText("\ty");
  });
  atWait([&] {
    EXPECT_EQ(notice(), "#DE2921 sent to the clipboard");
    keys.type('q');
  });
  run();
  // The refused attempt left nothing behind; just the second one is in the list.
  EXPECT_EQ(display.copied, std::vector<std::string>{"#DE2921"});
}

TEST_F(PickerSessionTest, TheQuestionShowsBehindTheNoticeAndItsAnswerActs) {
  keys.typeExtended(scan::Right);
  atWait([&] {
    // The change is made at full size, as steps are refused once the terminal is too small; the
    // question then comes up at the small size.
    display.resize({20, 60});
    session.redraw();
    keys.type('q');
  });
  atWait([&] {
    EXPECT_EQ(display.rowText(1), "The picker needs 80x24; this terminal is 60x20.");
    EXPECT_EQ(display.rowText(2).rfind("Changes not written before leaving", 0), 0u)
        << display.rowText(2);
    // This single key writes and also ends the picker; nothing is typed after it.
    keys.type('w');
  });
  run();
  EXPECT_EQ(recordIn(readFile("image.rom"), 1), std::string("\xBC\x10\x31\x2A\xD3\x7C\x31\x38", 8));
}

using tindre::testing::RecordingPictures;

// The looks of a creature with a picture: one pixel in each of the record's four colours; creature
// 2 has none.
std::optional<platform::IndexedPicture> fourPixels(std::int16_t creature, const RecordBytes& edited,
                                                   platform::PictureRoom) {
  if (creature == 2) return std::nullopt;
  // Pixel k uses palette entry k, and the palette is filled in the record's order, so the colours
  // shown can be compared directly with those of eight bytes.
  platform::IndexedPicture picture{4, 1, {0, 1, 2, 3}, {}};
  for (const RecordColour& colour : ColourFormat::coloursOf(edited)) picture.colours.push_back(colour.rgb);
  return picture;
}

// Uses the display, keys and image of the base fixture with a second session that also has
// pictures. The base's own session stays idle, so these tests must call runWithPictures() and not
// run().
class PickerPicturesTest : public PickerSessionTest {
 protected:
  void runWithPictures() {
    ASSERT_FALSE(image.open());
    auto record = image.read(1);
    display.enterPicture();
    withPictures.run(picker::freshState(1, std::get<RecordBytes>(record)));
  }
  // The colours the picture was last drawn in, as the record's bytes would give them.
  std::vector<platform::Rgb> shownColours() const {
    // With no picture shown this gives an empty list, so a comparison fails with a message instead
    // of reading an empty optional.
    return pictures.shown ? pictures.shown->colours : std::vector<platform::Rgb>{};
  }
  static std::vector<platform::Rgb> coloursOf(const RecordBytes& bytes) {
    std::vector<platform::Rgb> colours;
    for (const RecordColour& colour : ColourFormat::coloursOf(bytes)) colours.push_back(colour.rgb);
    return colours;
  }

  RecordingPictures pictures;
  // Must be declared before withPictures, whose callback adds to it through this.
  std::vector<platform::PictureRoom> rooms;  // the room each drawing laid the looks out for
  PickerSession withPictures{display,
                             keys,
                             image,
                             {"image.rom", 0, picker::ColourShowing::Exact},
                             {&pictures, [this](std::int16_t creature, const RecordBytes& edited,
                                                platform::PictureRoom room) {
                                rooms.push_back(room);
                                return fourPixels(creature, edited, room);
                              }}};
};

TEST_F(PickerPicturesTest, EachChangeRedrawsTheLooksAtOnceAndACreatureWithoutOneShowsNone) {
  RecordBytes stepped = first;
  stepped[0] = 0xBC;
  atWait([&] {
    EXPECT_EQ(shownColours(), coloursOf(first));
    // Right of the bars, inside the terminal, below the byte rows and above the notice.
    const picker::PickerLayout layout = picker::layoutFor(24, 80, true);
    ASSERT_TRUE(layout.picture);
    EXPECT_EQ(pictures.shownBox.column, layout.picture->column);
    EXPECT_GT(pictures.shownBox.column, layout.blocks[0].numberColumn + 1);
    EXPECT_LE(pictures.shownBox.column + pictures.shownBox.columns - 1, 80);
    // Rows 1 to 3 hold the header and the two byte rows, and row 23 is the notice, so the box has
    // to lie within rows 4 to 22.
    EXPECT_GE(pictures.shownBox.row, 4);
    EXPECT_LT(pictures.shownBox.row + pictures.shownBox.rows - 1, 23);
    // The looks are laid out for the room the display gives that box.
    EXPECT_EQ(pictures.roomAskedFor, pictures.shownBox);
    ASSERT_FALSE(rooms.empty());
    // The callback must be given the room the display answered with, not the box in cells.
    EXPECT_EQ(rooms.back(), pictures.room);
    keys.typeExtended(scan::Right);
  });
  atWait([&] {
    EXPECT_EQ(shownColours(), coloursOf(stepped)) << "the bar step";
    keys.type('u');
  });
  atWait([&] {
    EXPECT_EQ(shownColours(), coloursOf(first)) << "the undo";
    keys.type('x');
  });
  atWait([&] {
    const RecordBytes swapped{0xD3, 0x7C, 0x31, 0x38, 0xBB, 0x10, 0x31, 0x2A};
    EXPECT_EQ(shownColours(), coloursOf(swapped)) << "the swap";
    keys.type('?');
  });
  atWait([&] {
    EXPECT_FALSE(pictures.shown) << "the key list covers the picture's place";
    keys.type('?');
  });
  atWait([&] {
    EXPECT_TRUE(pictures.shown);
    // The second swap brings back the file's bytes, so n moves on without asking about changes.
    keys.type('x');
    keys.type('n');
  });
  atWait([&] {
    EXPECT_FALSE(pictures.shown) << "creature 2 has no picture";
    keys.type('p');
  });
  atWait([&] {
    EXPECT_EQ(shownColours(), coloursOf(first));
    keys.type('q');
  });
  runWithPictures();
}

TEST_F(PickerPicturesTest, ADisplayWithoutPicturesSaysSoWhereThePictureWouldBe) {
  // The looks are still supplied; what is missing is the display's ability to show them. That sets
  // this apart from a creature that has no picture.
  pictures.shows = false;
  atWait([&] {
    EXPECT_FALSE(pictures.shown);
    EXPECT_TRUE(display.shows("no colour, no")) << display.rowText(5);
    keys.type('q');
  });
  runWithPictures();
}

// The store alone: where a record lies against the file's end.
class PickerImageTest : public tindre::testing::ScratchDirectory {};

TEST_F(PickerImageTest, ARecordEndingPastTheEndIsRefusedAndOneEndingAtItIsNot) {
  // Creature 2's record ends at 44373, so the lengths tried are 44366, 44372, 44373 and 44374: one
  // byte of the record left, seven, all eight, and one beyond it.
  const std::size_t end = PaletteTable::offsetOf(2) + 8;
  const struct {
    std::size_t length;
    bool refused;
  } cases[] = {{end - 7, true}, {end - 1, true}, {end, false}, {end + 1, false}};
  for (const auto& c : cases) {
    writeFile("image.rom", imageBytes(c.length));
    platform::posix::PosixFileSystem host;
    picker::PickerImage image{host, host, "image.rom", false};
    // Opening succeeds even for an image that is too short; the length matters when a record is
    // read.
    ASSERT_FALSE(image.open());
    const auto record = image.read(2);
    EXPECT_EQ(std::holds_alternative<std::string>(record), c.refused) << c.length;
    if (c.refused)
      EXPECT_EQ(std::get<std::string>(record),
                "creature 2 lies past the end of the file (" + std::to_string(c.length) +
                    " bytes)");
    else
      EXPECT_EQ(std::get<RecordBytes>(record), second) << c.length;
  }
}

TEST_F(PickerImageTest, ADeviceIsRefusedAtTheOpen) {
  platform::posix::PosixFileSystem host;
  picker::PickerImage image{host, host, "/dev/null", false};
  // The refusal comes from open(), before any creature is read.
  EXPECT_EQ(image.open(), "a device holds no records to pick");
}

TEST_F(PickerImageTest, TheSummaryNamesEachCreatureWrittenInTheOrderFirstWritten) {
  writeFile("image.rom", imageBytes());
  platform::posix::PosixFileSystem host;
  picker::PickerImage image{host, host, "image.rom", false};
  ASSERT_FALSE(image.open());
  ASSERT_TRUE(std::holds_alternative<RecordBytes>(image.read(1)));
  // Nothing written: the first creature's line alone, no undo line.
  EXPECT_EQ(image.summaryLines(std::nullopt, PastedCommand{}),
            std::vector<std::string>{"tindre: image.rom creature 1 at 0xAD45: BB 10 31 2A D3 7C 31 "
                                     "38 -> BB 10 31 2A D3 7C 31 38 (0 of 8 written)\n"});
  ASSERT_TRUE(std::holds_alternative<RecordBytes>(image.read(2)));
  // Creature 2 is written first although creature 1 was read first, so the order of the lines
  // shows which of the two the summary follows.
  EXPECT_FALSE(image.write(2, first).failure);
  EXPECT_FALSE(image.write(1, second).failure);
  const auto lines = image.summaryLines(std::nullopt, PastedCommand{});
  ASSERT_EQ(lines.size(), 4u);
  // Result lines stand at 0 and 2, each followed by its undo line. The bytes named first are those
  // read before the write.
  EXPECT_NE(lines[0].find("creature 2 at 0xAD4D: 8E 41"), std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find("creature 1 at 0xAD45: BB 10"), std::string::npos) << lines[2];
  const std::string file = readFile("image.rom");
  // Each record now holds the other's bytes, so a write that went to the wrong offset would show
  // here.
  EXPECT_EQ(recordIn(file, 1), text(second));
  EXPECT_EQ(recordIn(file, 2), text(first));
}

}  // namespace
