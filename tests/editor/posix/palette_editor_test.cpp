// The whole script over a fake display and keys and real files: screens, bytes written, reports.
#include "editor/palette_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/console_end_services.h"
#include "palette/palette_table.h"
#include "platform/posix/posix_file_system.h"
#include "runtime/program_end.h"
#include "runtime/program_stop.h"
#include "support/fake_console.h"
#include "support/fake_display.h"
#include "support/fake_key_source.h"
#include "support/forwarding_file_system.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

namespace fs = std::filesystem;
using testing::FakeConsole;
using testing::FakeDisplay;
using testing::FakeKeySource;

using Rows = std::array<std::string, 31>;  // rows 1..30; index 0 unused

// Drives the editor in-process, with fake display, console and keys but real files, and compares
// screens, stored bytes, error reports and exit codes. Keys are supplied on demand: when the
// editor waits on an empty queue, the fixture stores a snapshot of the screen and then types the
// next string, so a test can look up the screen at a given wait afterwards. Two later tests build
// their own set of objects to make single calls fail. File positions in the table count from 1, so
// recordOf subtracts 1 to index the image bytes.
std::streamoff recordOf(int creature) {
  return PaletteTable::positionOf(static_cast<std::int16_t>(creature), 0) - 1;
}

// Keeps what the screen showed just before the display was given back.
struct RecordingDisplay : FakeDisplay {
  void restore() override {
    // The rows are copied before the base class restores, so the record does not depend on what
    // restoring does to the grid. Index 0 stays empty.
    for (int row = 1; row <= 30; ++row) atRestore[row] = rowText(row);
    FakeDisplay::restore();
  }
  Rows atRestore;
};

class PaletteEditorTest : public testing::ScratchDirectory {
 protected:
  void writeImage(const std::string& name, const std::vector<unsigned char>& bytes) {
    // The temporary stream closes at the end of the statement, so the editor finds the complete
    // file when it opens it.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<unsigned char> readImage(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // An image with creature 2's record holding 0x11, 0x22, ... 0x88.
  void writeSampleImage(const std::string& name) {
    // The filler 0xEE is none of the values the tests write, so a byte written just outside the
    // record shows up.
    std::vector<unsigned char> image(50000, 0xEE);
    for (int k = 0; k < 8; ++k) image[recordOf(2) + k] = static_cast<unsigned char>(0x11 * (k + 1));
    writeImage(name, image);
  }

  Rows rows() const {
    Rows shown;
    for (int row = 1; row <= 30; ++row) shown[row] = display.rowText(row);
    return shown;
  }

  // The screen as it stood while the editor waited for keys, and what it waited at.
  struct Snapshot {
    // The prompt text, or keyWait, by which shownAt finds this snapshot.
    std::string waitingAt;
    Rows rows;
    std::array<int, 31> colours{};  // each row's colour
    const std::string& operator[](int row) const { return rows[row]; }
  };
  static constexpr std::string_view keyWait = "a key wait";

  // What a wait is named by: the text before the entry cursor on its row, or the row above when
  // the entry starts a row of its own (the value prompts); a hidden cursor is a key wait.
  std::string waitingAt() const {
    // A key wait is recognised by the hidden cursor alone, so this test must come before the
    // cursor's position is used.
    if (!display.cursor.shown) return std::string(keyWait);
    const int row = display.cursor.row;
    // The column counts from 1: with the cursor in column 12, the 11 characters of "file name?:"
    // stand before it.
    const std::string before = display.rowText(row).substr(0, display.cursor.column - 1);
    // For a value typed on row 8 nothing stands before the cursor, so the name is taken from row
    // 7. Row 1 has no row above and gives its own, possibly empty, text.
    return !before.empty() || row == 1 ? before : display.rowText(row - 1);
  }

  // The screen at the nth wait (from 1) at a prompt, or at a key wait.
  const Snapshot& shownAt(std::string_view prompt, int nth = 1) const {
    // The count goes down only for snapshots with the wanted name. In the normal run the third
    // "tind:" is the prompt after both 0 and -5 were refused. The returned reference points into
    // the vector and is lost once that grows or is cleared.
    for (const Snapshot& snapshot : snapshots) {
      if (snapshot.waitingAt == prompt && --nth == 0) return snapshot;
    }
    // Static, so that the reference outlives the call. A missing wait is noted as a failure and
    // the test goes on with empty rows.
    static const Snapshot none{};
    ADD_FAILURE() << "no such wait at '" << prompt << "'";
    return none;
  }

  // Runs the editor; each time it waits on an empty key queue the screen is kept in snapshots
  // and the next string of the script is typed.
  int run(std::vector<std::string> script) {
    std::size_t next = 0;
    // The handler holds a reference to the local counter, so it is valid only while this run
    // lasts; the next run replaces it.
    keys.onStarved = [&, script] {
      // The snapshot is taken before any typing, so it shows the screen that the next string
      // answers. A string of several characters causes one snapshot, since the queue is not empty
      // again until it is used up.
      Snapshot snapshot{waitingAt(), rows()};
      for (int row = 1; row <= 30; ++row) snapshot.colours[row] = display.rowColour(row);
      snapshots.push_back(snapshot);
      // Past the end of the script nothing is typed, so a script has to include the key that
      // answers the final report or key wait.
      if (next < script.size()) {
        for (char c : script[next]) keys.type(static_cast<std::uint8_t>(c), c == '\r' ? 28 : 0);
        ++next;
      }
    };
    return programEnd.run([&] { editor.run(); });  // as main does
  }

  // The order of these members matters: they are constructed from top to bottom, and the later
  // ones are handed references to the earlier ones.
  RecordingDisplay display;
  FakeConsole console;
  FakeKeySource keys;
  platform::posix::PosixFileSystem files;
  TextScreen screen{display, console};
  Keyboard keyboard{&keys, console, screen};
  FileChannel channels{files};
  PaletteTable table{channels, PaletteTable::imageChannel};
  LineEntry entry{screen, keyboard};
  PaletteEditor editor{screen, keyboard, entry, channels, table};
  ConsoleEndServices endServices{screen, keyboard, channels, console};
  ProgramEnd programEnd{endServices};
  std::vector<Snapshot> snapshots;
};

TEST_F(PaletteEditorTest, NormalRunShowsTheScriptAndWritesEveryByte) {
  writeSampleImage("image.rom");
  const int code =
      run({"image.rom\r", "0\r", "-5\r", "2\r", " ",    "10\r", " ",    "20\r", " ",    "30\r", " ",
           "40\r",        " ",   "50\r", " ",   "60\r", " ",    "70\r", " ",    "80\r", " "});
  EXPECT_EQ(code, 0);

  const Snapshot& start = shownAt("file name?:");
  EXPECT_EQ(start[1], "Tindari Pallete Editor");
  EXPECT_EQ(start[2], "by Jx-vorlund");
  EXPECT_EQ(start[3], "file name?:");

  // Each refused number takes two rows, the entry and the answer, so the third prompt stands on
  // row 8.
  const Snapshot& refused = shownAt("tind:", 3);
  EXPECT_EQ(refused[3], "file name?:image.rom");
  EXPECT_EQ(refused[4], "tind:0");
  EXPECT_EQ(refused[5], "sory no go");
  EXPECT_EQ(refused[6], "tind:-5");
  EXPECT_EQ(refused[7], "sory no go");
  EXPECT_EQ(refused[8], "tind:");

  const Snapshot& record = shownAt(keyWait, 1);
  EXPECT_EQ(record[1], "");
  EXPECT_EQ(record[3], "normal");
  EXPECT_EQ(record[4], "11 22 33 44");
  EXPECT_EQ(record[5], "shiny");
  EXPECT_EQ(record[6], "55 66 77 88");
  // Colour 9 marks the normal pair of rows and colour 8 the shiny pair, headings included.
  EXPECT_EQ(record.colours[3], 9);
  EXPECT_EQ(record.colours[4], 9);
  EXPECT_EQ(record.colours[5], 8);
  EXPECT_EQ(record.colours[6], 8);
  EXPECT_EQ(record[7], "");

  const Snapshot& firstValue = shownAt(keyWait, 2);
  EXPECT_EQ(firstValue[7], "Please type in the number in decimal -( color 1 part1)");
  EXPECT_EQ(firstValue[8], "10");
  EXPECT_EQ(firstValue[9], "");
  EXPECT_EQ(firstValue[10], "done.");

  // No wait follows the last key, so the newest snapshot is the key wait after the eighth value.
  const Snapshot& last = snapshots.back();
  EXPECT_EQ(last[25], "Please type in the number in decimal- (shiny2 part2)");
  EXPECT_EQ(last[26], "80");
  EXPECT_EQ(last[27], "");
  EXPECT_EQ(last[28], "done.");
  EXPECT_EQ(last[29], "");
  EXPECT_EQ(last[30], "") << "row 30 lies outside the scroll band";
  // Values 1 to 5 fill rows 7 to 26 without scrolling. Value 6 starts on row 27 and scrolls twice,
  // values 7 and 8 four times each: 2 + 4 + 4 = 10.
  EXPECT_EQ(display.scrolls, 10);

  EXPECT_EQ(display.atRestore[5], "    you have used tindrel gold v2.10");
  EXPECT_TRUE(display.restored);

  const auto image = readImage("image.rom");
  // The size is unchanged because the values are written in place.
  ASSERT_EQ(image.size(), 50000u);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(image[recordOf(2) + k], 10 * (k + 1)) << "byte " << k;
  // The bytes on both sides of the record still hold the filler, so nothing was written beyond its
  // eight bytes.
  EXPECT_EQ(image[recordOf(2) - 1], 0xEE);
  EXPECT_EQ(image[recordOf(2) + 8], 0xEE);
}

TEST_F(PaletteEditorTest, ValueThatIsNoByteEndsAfterTheEmptyLineKeepingEarlierBytes) {
  writeSampleImage("image.rom");
  // Halves round to the even neighbour: 254.5 becomes 254 and is stored, while 255.5 becomes 256
  // and no longer fits a byte.
  const int code = run({"image.rom\r", "2\r", " ", "255\r", " ", "254.5\r", " ", "255.5\r", " "});
  EXPECT_EQ(code, 1);
  const Snapshot& report = snapshots.back();
  EXPECT_EQ(report[15], "Please type in the number in decimal- (color2 part1)");
  EXPECT_EQ(report[16], "255.5");
  EXPECT_EQ(report[17], "");
  // Row 17 is the empty line the script prints after a value; row 18 stays empty because the
  // report starts with a line break.
  EXPECT_EQ(report[18], "");
  EXPECT_EQ(report[19].rfind("Illegal function call in module TINDRE   at address ", 0), 0u)
      << report[19];
  EXPECT_EQ(report[20], "");
  EXPECT_EQ(report[21], "Hit any key to return to system");

  const auto image = readImage("image.rom");
  EXPECT_EQ(image[recordOf(2) + 0], 255);
  EXPECT_EQ(image[recordOf(2) + 1], 254);
  // Values are stored one at a time, so the two accepted ones remain and the bytes from the
  // refused one on keep 0x33 to 0x88.
  for (int k = 2; k < 8; ++k) EXPECT_EQ(image[recordOf(2) + k], 0x11 * (k + 1));
}

TEST_F(PaletteEditorTest, EachFailingCallSiteReportsItsOwnAddress) {
  writeSampleImage("image.rom");
  // 40000 fails while it is rounded to an integer; -1 passes that step and fails when it is turned
  // into a byte's character. The two calls must therefore report different addresses.
  run({"image.rom\r", "2\r", " ", "40000\r", " "});
  // This is a copy, since clearing the snapshots would leave a reference dangling.
  const std::string overflow = snapshots.back()[11];
  snapshots.clear();
  run({"image.rom\r", "2\r", " ", "-1\r", " "});
  const std::string illegal = snapshots.back()[11];
  ASSERT_EQ(overflow.rfind("Overflow in module TINDRE   at address ", 0), 0u) << overflow;
  ASSERT_EQ(illegal.rfind("Illegal function call in module TINDRE   at address ", 0), 0u);
  // The address is the last nine characters, in the form 0000:0000. The assertions above have
  // shown that both rows are long enough to cut them off.
  EXPECT_NE(overflow.substr(overflow.size() - 9), illegal.substr(illegal.size() - 9));
}

TEST_F(PaletteEditorTest, MissingFileIsCreatedShownAsZerosAndExtendedByTheWrites) {
  const int code = run({"new.rom\r", "1\r", " ", "1\r", " ", "2\r", " ", "3\r", " ", "4\r", " ",
                        "5\r", " ", "6\r", " ", "7\r", " ", "8\r", " "});
  EXPECT_EQ(code, 0);
  // Bytes that the new file does not hold yet are shown as 0, with the one-digit padding.
  EXPECT_EQ(shownAt(keyWait, 1)[4], "0  0  0  0");
  EXPECT_EQ(shownAt(keyWait, 1)[6], "0  0  0  0");
  const auto image = readImage("new.rom");
  // The eighth write ends the file: its size is the record's start plus eight, with nothing after
  // it.
  ASSERT_EQ(image.size(), static_cast<std::size_t>(recordOf(1) + 8));
  for (int k = 0; k < 8; ++k) EXPECT_EQ(image[recordOf(1) + k], k + 1);
}

// The host's files, a base ahead of the decorator so that they exist before it forwards to them.
struct HostFiles {
  platform::posix::PosixFileSystem real;
};

// The real file system, with the positioned reads or writes made to fail as the hardware can.
class FailingTransfers : private HostFiles, public testing::ForwardingFileSystem {
 public:
  FailingTransfers() : ForwardingFileSystem(real) {}
  platform::Transfer readAt(platform::FileHandle h, std::uint32_t at, std::span<char> b) override {
    // The failure is returned with a count of 0 and the real file is not touched.
    if (readsFail) return {0, platform::FileFailure::DeviceError};
    return real.readAt(h, at, b);
  }
  platform::Transfer writeAt(platform::FileHandle h, std::uint32_t at,
                             std::span<const char> b) override {
    if (writesFail) return {0, platform::FileFailure::WriteFault};
    return real.writeAt(h, at, b);
  }
  // Plain switches, so a case can set them after construction and leave opening and the other
  // calls to the real files.
  bool readsFail = false;
  bool writesFail = false;
};

// Every call of the script that can fail, made to fail in turn through redirected input: each
// report names its own call, and none the address of a call that was not marked (0000:0000).
TEST_F(PaletteEditorTest, EveryFailingCallOfTheScriptReportsAnAddressOfItsOwn) {
  struct Case {
    std::string call;
    std::string input;
    std::string message;
    bool gridRefused = false;
    bool readsFail = false;
    bool writesFail = false;
  };
  // The input reaches just as far as the call that is to fail; the k answers the key wait before
  // the first value. The first two cases have the same empty input and differ in the refused grid,
  // which fails before anything is read.
  const std::vector<Case> cases{
      {"the grid mode", "", "Illegal function call", true},
      {"the file name", "", "Input past end of file"},
      {"the open", "bad|name\r", "Bad file name"},
      {"the creature number", "image.rom\r", "Input past end of file"},
      {"the record's read", "image.rom\r2\r", "Device I/O error", false, true},
      {"a value", "image.rom\r2\rk", "Input past end of file"},
      {"the rounding", "image.rom\r2\rk40000\r", "Overflow"},
      {"the byte's character", "image.rom\r2\rk-1\r", "Illegal function call"},
      {"the byte's write", "image.rom\r2\rk1\r", "Device fault", false, false, true},
  };
  std::vector<std::string> addresses;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Written anew for each case, so no case depends on what an earlier one did to the file.
    writeSampleImage("image.rom");
    RecordingDisplay shown;
    shown.canEnterGrid = !c.gridRefused;
    FakeConsole redirected;
    // With neither side a console, the input comes from the fed text and the report is looked for
    // in the console's output, not on the fake display.
    redirected.inputIsConsole = false;
    redirected.outputIsConsole = false;
    redirected.feed(c.input);
    FailingTransfers failing;
    failing.readsFail = c.readsFail;
    failing.writesFail = c.writesFail;
    TextScreen textScreen{shown, redirected};
    // There is no key source here, so key waits also take their characters from the redirected
    // input.
    Keyboard redirectedKeys{nullptr, redirected, textScreen};
    // Must be set before the script runs: it turns the end of the input into the program stop that
    // the "Input past end of file" cases expect.
    redirectedKeys.setEndOfInputHandler([] { ProgramStop::raiseEndOfInput(); });
    FileChannel fileChannels{failing};
    PaletteTable fileTable{fileChannels, PaletteTable::imageChannel};
    LineEntry lineEntry{textScreen, redirectedKeys};
    PaletteEditor script{textScreen, redirectedKeys, lineEntry, fileChannels, fileTable};
    ConsoleEndServices services{textScreen, redirectedKeys, fileChannels, redirected};
    ProgramEnd ending{services};

    EXPECT_EQ(ending.run([&] { script.run(); }), 1);
    // The leading line break ties the message to the start of a line.
    const std::string lead = "\r\n" + c.message + " in module TINDRE   at address ";
    const auto report = redirected.output.rfind(lead);
    ASSERT_NE(report, std::string::npos) << redirected.output;
    const std::string address = redirected.output.substr(report + lead.size(), 9);
    EXPECT_NE(address, "0000:0000") << "an unmarked call";
    // The address is compared with those of the cases before it, so after the last case all pairs
    // have been compared.
    EXPECT_EQ(std::find(addresses.begin(), addresses.end(), address), addresses.end())
        << address << " is also another call's";
    addresses.push_back(address);
  }
}

TEST_F(PaletteEditorTest, MemoryThatRunsOutInAFacilityIsError7AtThatCall) {
  writeSampleImage("image.rom");
  struct ExhaustedFiles : FailingTransfers {
    platform::Transfer readAt(platform::FileHandle, std::uint32_t, std::span<char>) override {
      // Stands for memory running out inside a facility: an exception leaves the read, where the
      // other cases get a failure code back.
      throw std::bad_alloc();
    }
  } exhausted;
  // The channels, table and editor are new because they must use the failing files; screen,
  // keyboard and line entry are the fixture's.
  FileChannel fileChannels{exhausted};
  PaletteTable fileTable{fileChannels, PaletteTable::imageChannel};
  PaletteEditor script{screen, keyboard, entry, fileChannels, fileTable};
  ConsoleEndServices services{screen, keyboard, fileChannels, console};
  ProgramEnd ending{services};
  // run() would start the fixture's own editor, so the keys are chosen here by the number of waits
  // so far: the file name, the creature, then a key for the report.
  keys.onStarved = [&] {
    snapshots.push_back({waitingAt(), rows()});
    if (snapshots.size() == 1) {
      for (char c : std::string("image.rom\r")) keys.type(static_cast<std::uint8_t>(c));
    } else if (snapshots.size() == 2) {
      for (char c : std::string("2\r")) keys.type(static_cast<std::uint8_t>(c));
    } else {
      keys.type(' ');
    }
  };
  EXPECT_EQ(ending.run([&] { script.run(); }), 1);
  // The creature's number is typed on row 4 and Return moves to row 5; the report's leading line
  // break puts its text on row 6.
  const std::string& report = snapshots.back()[6];
  ASSERT_EQ(report.rfind("Out of memory in module TINDRE   at address ", 0), 0u) << report;
  // An address other than 0000:0000 shows that the exception was charged to a marked call of the
  // script.
  EXPECT_FALSE(report.ends_with("0000:0000"));
  EXPECT_EQ(ending.currentError(), error::OutOfMemory);
}

}  // namespace
}  // namespace tindre
