// The picker as a user at a terminal meets it, read through a terminal emulator: keys and the
// mouse move the bars, the swatch shows the colour, w writes, the question before leaving, the
// layouts, the colour depths, line mode, and the terminal given back on a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;
using tindre::platform::Rgb;
using tindre::testing::PtyOptions;
using tindre::testing::PtyProcess;
using tindre::testing::VtermScreen;

// Cursor keys as the terminal sends them: ESC [ C for right, ESC [ B for down. They are string
// views, so a test that adds more keys in the same send makes a std::string of one first.
constexpr std::string_view right = "\x1b[C", down = "\x1b[B";
// Creature 2's normal 1 is 0x418E (red 14, green 12, blue 16); one step right on red makes it
// 0x418F, which shows as (123, 99, 132).
constexpr Rgb normalOneBefore{115, 99, 132}, normalOneAfter{123, 99, 132};
// The tests wait for this line before they send keys, so the picker is known to be drawn by then.
// Records are eight bytes apart: creature 3 stands at 0xAD55.
const std::string title = "tindre --pick  image.rom  creature 2 at 0xAD4D";
// At 80x24 the first colour's rows start at 5; its swatch from column 13, its bars from 45.
constexpr int firstBlockRow = 5, swatchColumn = 13, barColumn = 45;

class PickerRunTest : public CliRunTest {
 protected:
  // Writes the image anew for each test, so what one test writes to creature 2 is not there for
  // the next.
  void SetUp() override {
    CliRunTest::SetUp();
    writeImage(sampleImage());
  }

  // The arguments follow --pick, so an option such as --colours=256 goes before the file name. The
  // size is given as rows, then columns. The caller owns the process and reads its screen and
  // transcript through the pointer, also after the exit.
  std::unique_ptr<PtyProcess> startPicker(
      std::vector<std::string> arguments, int rows = 24, int columns = 80,
      std::vector<std::pair<std::string, std::string>> environment = {}) const {
    PtyOptions options;
    options.workingDirectory = work;
    options.rows = rows;
    options.columns = columns;
    options.environment = std::move(environment);
    std::vector<std::string> argv{toolPath().string(), "--pick"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<PtyProcess>(argv, options);
  }

  // Creature 2's eight bytes as the file holds them, whatever the picker shows as still to write.
  std::string recordNow() const { return image().substr(recordOffset, 8); }
};

// Looks at one row, with both end columns included; a taller swatch takes one call for each row.
bool showsSwatch(const VtermScreen& s, int row, int first, int last, Rgb colour) {
  for (int column = first; column <= last; ++column)
    if (s.backgroundAt(row, column) != colour) return false;
  return true;
}

TEST_F(PickerRunTest, MoveChangeSeeTheSwatchWriteAndFindItInTheFileAndTheSummary) {
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title)) << tool->screen().rowText(1);
  EXPECT_TRUE(tool->screen().contains("in file:   8E 41 D3 25 00 0A FF 10"));
  EXPECT_TRUE(
      showsSwatch(tool->screen(), firstBlockRow, swatchColumn, swatchColumn + 7, normalOneBefore));
  EXPECT_FALSE(tool->screen().contains("approx.")) << "24-bit colour is exact";
  tool->send(right);
  ASSERT_TRUE(tool->waitForText("to write:  8F*41 D3 25 00 0A FF 10"));
  EXPECT_TRUE(tool->waitFor([](const VtermScreen& s) {
    return showsSwatch(s, firstBlockRow, swatchColumn, swatchColumn + 7, normalOneAfter) &&
           s.rowText(firstBlockRow + 1).find("#7B6384") != std::string::npos &&
           s.rowText(firstBlockRow + 2).find("0x418F") != std::string::npos;
  }));
  EXPECT_EQ(recordNow(), std::string("\x8E\x41\xD3\x25\x00\x0A\xFF\x10", 8)) << "not yet";
  tool->send("w");
  ASSERT_TRUE(tool->waitForText("written: creature 2"));
  EXPECT_EQ(recordNow(), std::string("\x8F\x41\xD3\x25\x00\x0A\xFF\x10", 8));
  tool->send("q");
  const int status = tool->waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(tool->screen().altScreen());
  EXPECT_TRUE(tool->screen().contains(
      "tindre: image.rom creature 2 at 0xAD4D: 8E 41 D3 25 00 0A FF 10 -> 8F 41"))
      << tool->screen().rowText(1) << "\n"
      << tool->screen().rowText(2);
  // Run by its path, the tool names itself so in the undo line, which wraps at the screen's edge
  // (the blanks are left out of the comparison, as the wrap may take one).
  const auto withoutBlanks = [](std::string text) {
    std::erase(text, ' ');
    return text;
  };
  std::string shown;
  for (int row = 1; row <= 24; ++row) shown += withoutBlanks(tool->screen().rowText(row));
  EXPECT_NE(shown.find(withoutBlanks("undo: " + toolPath().string() +
                                     " --set image.rom 2 0x8E 0x41 0xD3 0x25 0x00 0x0A 0xFF 0x10")),
            std::string::npos)
      << shown;
  EXPECT_TRUE(tindre::testing::sameTermios(tool->termiosNow(), tool->initialTermios()));
}

TEST_F(PickerRunTest, QuittingWithChangesAsksAndDiscardLeavesTheFileAsItWas) {
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  // Down goes from red to green and the digit sets the value: green 12 to 7 turns 0x418E into
  // 0x40EE. Both bytes change, so both carry a star.
  tool->send(std::string(down) + "7");  // normal 1's green to 7
  ASSERT_TRUE(tool->waitForText("to write:  EE*40*D3 25"));
  tool->send("q");
  ASSERT_TRUE(tool->waitForText("Changes not written before leaving: w write, d discard, s stay"));
  tool->send("s");
  // Staying keeps the change. Waiting for this line also makes sure that the question is closed
  // before Esc is sent.
  ASSERT_TRUE(tool->waitForText("changes not written (w writes)"));
  // Esc sent alone counts as the key itself and asks the same question as q.
  tool->send("\x1b");
  ASSERT_TRUE(tool->waitForText("Changes not written before leaving"));
  tool->send("d");
  const int status = tool->waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(image(), sampleImage());
}

TEST_F(PickerRunTest, TheNextCreatureAsksToWriteFirstAndWritesOnW) {
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  tool->send(std::string(right) + "n");
  ASSERT_TRUE(tool->waitForText("Changes not written before the next creature"));
  tool->send("w");
  ASSERT_TRUE(tool->waitForText("creature 3 at 0xAD55"));
  // The picker is at creature 3 by now, but recordNow still reads creature 2, the record that w
  // had to write.
  EXPECT_EQ(recordNow().substr(0, 1), "\x8F");
  tool->send("q");
  EXPECT_TRUE(WIFEXITED(tool->waitExit()));
}

TEST_F(PickerRunTest, AClickOnABarSetsItAndTheWheelMovesIt) {
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  EXPECT_NE(tool->transcript().find("\x1b[?1006h"), std::string::npos) << "mouse asked for";
  // Normal 2's blue (row 11) at its value 3; the press and the release, as the terminal sends.
  const std::string at = std::to_string(barColumn + 3) + ";11";
  // An SGR mouse report is button, column, row, ending in M for a press and m for a release. Value
  // v of a bar lies at column 45 + v, so value 3 is column 48.
  tool->send("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
  // The blank before the 3 rules out 13 and 23. The '>' at column 42 shows that the click moved
  // the focus to this bar too.
  ASSERT_TRUE(tool->waitFor([](const VtermScreen& s) {
    return s.rowText(11).ends_with(" 3") && s.glyphAt(11, barColumn - 3) == U'>';
  })) << tool->screen().rowText(11);
  // Button 64 is the wheel up and 65 the wheel down: two up and one down take 3 to 4.
  tool->send("\x1b[<64;" + at + "M\x1b[<64;" + at + "M\x1b[<65;" + at + "M");
  ASSERT_TRUE(tool->waitFor([](const VtermScreen& s) { return s.rowText(11).ends_with(" 4"); }))
      << tool->screen().rowText(11);
  // The w comes first, so nothing is left unwritten and q leaves without a question.
  tool->send("wq");
  EXPECT_TRUE(WIFEXITED(tool->waitExit()));
  // 0x25D3 with blue 4: 0x11D3.
  EXPECT_EQ(recordNow().substr(2, 2), "\xD3\x11");
  EXPECT_NE(tool->transcript().find("\x1b[?1006l"), std::string::npos) << "mouse given back";
}

TEST_F(PickerRunTest, WiderAndTallerTerminalsGetLargerSwatches) {
  struct Layout {
    int rows, columns;
    int lastSwatchColumn;  // of normal 1's swatch
    int swatchRows;
  };
  // At 80x24 the swatch covers columns 13 to 30 and rows 5 to 7; at 140x40 columns 13 to 70 and
  // rows 5 to 11.
  for (const Layout l : {Layout{24, 80, 30, 3}, Layout{40, 140, 70, 7}}) {
    auto tool = startPicker({"image.rom", "2"}, l.rows, l.columns);
    ASSERT_TRUE(tool->waitForText(title)) << l.columns;
    tool->send(right);  // the swatch and the colour as it was beside it differ now
    ASSERT_TRUE(tool->waitForText("8F*41"));
    const VtermScreen& s = tool->screen();
    for (int row = firstBlockRow; row < firstBlockRow + l.swatchRows; ++row)
      EXPECT_TRUE(showsSwatch(s, row, swatchColumn, l.lastSwatchColumn, normalOneAfter))
          << l.columns << "x" << l.rows << " row " << row;
    // The row below and the column to the right must differ from the new colour, so a swatch that
    // is too large fails as well as one that is too small.
    EXPECT_EQ(s.backgroundAt(firstBlockRow + l.swatchRows, swatchColumn), (Rgb{}));
    EXPECT_EQ(s.backgroundAt(firstBlockRow, l.lastSwatchColumn + 1), normalOneBefore);
    EXPECT_TRUE(s.rowText(l.rows).starts_with("? keys")) << s.rowText(l.rows);
    // The change was not written, so q asks and d answers at once.
    tool->send("qd");
    EXPECT_TRUE(WIFEXITED(tool->waitExit()));
  }
}

TEST_F(PickerRunTest, ATerminalTooSmallShowsANoticeAndTheStateComesBackWhenItGrows) {
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  tool->send(right);
  ASSERT_TRUE(tool->waitForText("8F*41"));
  tool->resize(20, 70);
  ASSERT_TRUE(tool->waitForText("The picker needs 80x24; this terminal is 70x20."));
  tool->resize(30, 100);
  ASSERT_TRUE(tool->waitForText("to write:  8F*41"));
  EXPECT_TRUE(tool->waitFor([](const VtermScreen& s) {
    return s.rowText(30).starts_with("? keys");
  })) << tool->screen().rowText(30);
  tool->send("q");
  ASSERT_TRUE(tool->waitForText("Changes not written"));
  tool->send("d");
  EXPECT_TRUE(WIFEXITED(tool->waitExit()));
}

// At 79x24 nothing but leaving acts: Right and w change and write nothing unseen.
TEST_F(PickerRunTest, BehindTheSmallTerminalsNoticeOnlyLeavingActs) {
  auto tool = startPicker({"image.rom", "2"}, 24, 79);
  ASSERT_TRUE(tool->waitForText("The picker needs 80x24; this terminal is 79x24."));
  const std::size_t before = tool->transcript().size();
  tool->send(std::string(right) + "w");
  ASSERT_TRUE(tool->waitFor([&](const VtermScreen&) {
    return std::count(tool->transcript().begin() + static_cast<std::ptrdiff_t>(before),
                      tool->transcript().end(), '\a') == 2;
  })) << "each refused key rings";
  tool->send("q");
  const int status = tool->waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(image(), sampleImage());
}

// A bracketed paste decides nothing: pasted keys ring once and do nothing, a pasted colour sets
// the focused one as if typed.
TEST_F(PickerRunTest, APasteOfKeysDoesNothingAndAPastedColourSetsTheFocusedOne) {
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  EXPECT_NE(tool->transcript().find("\x1b[?2004h"), std::string::npos) << "pastes marked";
  const std::size_t before = tool->transcript().size();
  tool->send("\x1b[200~xw\x1b[201~\x1b[200~\x1b\x1b[201~\x1b[200~qd\x1b[201~");
  ASSERT_TRUE(tool->waitFor([&](const VtermScreen&) {
    return std::count(tool->transcript().begin() + static_cast<std::ptrdiff_t>(before),
                      tool->transcript().end(), '\a') == 3;
  })) << "one beep for each paste";
  tool->send("\x1b[200~#FFFFFF\r\n\x1b[201~");
  ASSERT_TRUE(tool->waitForText("to write:  FF*7F*D3 25 00 0A FF 10"));
  EXPECT_EQ(image(), sampleImage()) << "nothing written";
  tool->send("qd");
  const int status = tool->waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(image(), sampleImage());
}

// The medium full partway through the record (a file-size limit that ends inside it): the notice
// and the "in file" row say what reached the file, and the summary names the error.
TEST_F(PickerRunTest, AWriteCutShortByAFullMediumShowsWhatTheFileHolds) {
  const std::uint64_t limit = recordOffset + 3;
  const std::string tool = toolPath().string();
  PtyOptions options;
  options.workingDirectory = work;
  options.columns = 160;  // the summary on one row
  PtyProcess picker(
      [&] {
        const rlimit size{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return 125;
        ::execl(tool.c_str(), tool.c_str(), "--pick", "image.rom", "2", nullptr);
        return 126;
      },
      options);
  ASSERT_TRUE(picker.waitForText(title));
  picker.send("xw");
  ASSERT_TRUE(picker.waitForText("not written: Disk full (3 of 8 bytes reached the file)"))
      << picker.screen().rowText(options.rows - 1);
  EXPECT_TRUE(picker.screen().contains("in file:   00 0A FF 25 00 0A FF 10"))
      << picker.screen().rowText(2);
  EXPECT_TRUE(picker.screen().contains("to write:  00 0A FF 10*8E*41*D3*25*"))
      << picker.screen().rowText(3);
  picker.send("qd");
  const int status = picker.waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(recordNow(), std::string("\x00\x0A\xFF\x25\x00\x0A\xFF\x10", 8));
  EXPECT_TRUE(picker.screen().contains(
      "8E 41 D3 25 00 0A FF 10 -> 00 0A FF 25 00 0A FF 10 (3 of 8 written; Disk full)"))
      << picker.screen().rowText(1) << "\n" << picker.screen().rowText(2);
}

// h shows the focused colour's bars as hue, saturation and lightness; a step lighter changes the
// record (each channel one up, 0x45AF: hue and saturation kept, lightness 48%) and undo takes it
// back.
TEST_F(PickerRunTest, HShowsHueSaturationAndLightnessAndTheirStepsChangeTheRecord) {
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  tool->send("h");
  // Normal 1 (115, 99, 132): hue 269 degrees, saturation 14%, lightness 45%.
  ASSERT_TRUE(tool->waitFor([](const VtermScreen& s) {
    return s.rowText(firstBlockRow).find(">H ") != std::string::npos &&
           s.rowText(firstBlockRow).ends_with(" 269") &&
           s.rowText(firstBlockRow + 1).ends_with("  14") &&
           s.rowText(firstBlockRow + 2).ends_with("  45");
  })) << tool->screen().rowText(firstBlockRow);
  EXPECT_TRUE(tool->screen().rowText(firstBlockRow + 4).find(" R ") != std::string::npos)
      << "normal 2 keeps R, G and B";
  tool->send(std::string(down) + std::string(down) + std::string(right));
  ASSERT_TRUE(tool->waitFor([](const VtermScreen& s) {
    return s.contains("to write:  AF*45*D3 25") && s.rowText(firstBlockRow + 2).ends_with("  48");
  })) << tool->screen().rowText(3) << "\n" << tool->screen().rowText(firstBlockRow + 2);
  tool->send("u");
  ASSERT_TRUE(tool->waitForText("to write:  8E 41 D3 25"));
  tool->send("q");
  EXPECT_TRUE(WIFEXITED(tool->waitExit()));
  EXPECT_EQ(image(), sampleImage());
}

// y copies the focused colour by OSC 52 where the terminal's description has Ms (xterm's does),
// and says so on the notice row where it has not (the Linux console's).
TEST_F(PickerRunTest, YCopiesTheColourWhereTheTerminalTakesItAndSaysSoWhereNot) {
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  tool->send("y");
  ASSERT_TRUE(tool->waitForText("#736384 sent to the clipboard"));
  EXPECT_NE(tool->transcript().find("\x1b]52;c;IzczNjM4NA==\x07"), std::string::npos);
  tool->send("q");
  EXPECT_TRUE(WIFEXITED(tool->waitExit()));

  auto console = startPicker({"image.rom", "2"}, 24, 80, {{"TERM", "linux"}, {"COLORTERM", ""}});
  ASSERT_TRUE(console->waitForText(title));
  console->send("y");
  ASSERT_TRUE(console->waitForText("#736384: this terminal takes no clipboard copy (OSC 52)"));
  EXPECT_EQ(console->transcript().find("\x1b]52"), std::string::npos);
  console->send("q");
  EXPECT_TRUE(WIFEXITED(console->waitExit()));
}

TEST_F(PickerRunTest, At256ColoursTheSwatchIsTheNearestEntryMarkedApprox) {
  auto tool = startPicker({"--colours=256", "image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  const VtermScreen& s = tool->screen();
  ASSERT_TRUE(tool->waitForText("approx."));
  // Screen columns count from 1 and the string from 0, hence the minus 1. The mark stands in row
  // 8, just below the three swatch rows.
  EXPECT_EQ(s.rowText(firstBlockRow + 3).substr(swatchColumn - 1, 7), "approx.");
  // The cell must be set by palette index, not by a direct RGB value.
  EXPECT_EQ(s.backgroundColourAt(firstBlockRow, swatchColumn).kind,
            VtermScreen::CellColour::Kind::Indexed);
  tool->send("q");
  EXPECT_TRUE(WIFEXITED(tool->waitExit()));
}

TEST_F(PickerRunTest, WithoutColourOnlyTheNumbersTellTheColours) {
  auto tool = startPicker({"image.rom", "2"}, 24, 80, {{"NO_COLOR", "1"}});
  ASSERT_TRUE(tool->waitForText(title));
  const VtermScreen& s = tool->screen();
  EXPECT_TRUE(s.rowText(firstBlockRow + 1).find("#7363") != std::string::npos);
  EXPECT_TRUE(s.backgroundIsDefault(firstBlockRow, swatchColumn));
  // ESC [ 48 ; begins an extended background colour. The transcript holds all the output so far,
  // so this covers more than the cell checked above.
  EXPECT_EQ(tool->transcript().find("\x1b[48;"), std::string::npos);
  EXPECT_FALSE(s.contains("approx."));
  tool->send("q");
  EXPECT_TRUE(WIFEXITED(tool->waitExit()));
}

TEST_F(PickerRunTest, LineModeRefusesThePickerWithExitTwo) {
  auto tool = startPicker({"image.rom", "2"}, 24, 80, {{"TERM", "dumb"}});
  const int status = tool->waitExit();
  // No key is sent: the tool has to end by itself.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_TRUE(tool->screen().contains("tindre: --pick needs a terminal that can move its cursor"))
      << tool->screen().rowText(1);
  EXPECT_EQ(image(), sampleImage());
}

// A signal that ends the tool, a crash among them: the terminal is given back (screen, settings,
// mouse reports off), the tool ends by the signal and the summary names what was written.
class PickerSignal : public PickerRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(PickerSignal, GivesTheTerminalBackAndNamesWhatWasWritten) {
  const int signalNumber = GetParam();
  const rlimit noCore{0, 0};  // the crash leaves no core file behind; the child inherits it
  // This lowers the soft and the hard limit of the test process itself. Without privileges the
  // hard limit can't be raised again, so it stays at 0 for later tests in the same process.
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  tool->send(std::string(right) + "w");
  // The signal may go out only after the write is confirmed, or the summary would have nothing
  // certain to name.
  ASSERT_TRUE(tool->waitForText("written: creature 2"));
  ::kill(tool->pid(), signalNumber);
  const int status = tool->waitExit();
  // The tool must die of the signal itself; an exit with a code such as 143 would not pass.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), signalNumber);
  EXPECT_FALSE(tool->screen().altScreen());
  EXPECT_TRUE(tindre::testing::sameTermios(tool->termiosNow(), tool->initialTermios()));
  const std::string& transcript = tool->transcript();
  // Compares the last switch of each kind, since the reports may be turned on and off more than
  // once.
  EXPECT_GT(transcript.rfind("\x1b[?1000l"), transcript.rfind("\x1b[?1000h"))
      << "mouse reports off";
  EXPECT_TRUE(tool->screen().contains("8E 41 D3 25 00 0A FF 10 -> 8F 41"));
  EXPECT_TRUE(tool->screen().contains("ended by SIG"));
}

// A terminal that goes away while the hang-up signal is ignored (nohup): the reads end, the picker
// ends as the editor does, with status 1 and the summary naming why.
TEST_F(PickerRunTest, ATerminalGoneWithTheHangUpIgnoredEndsWithStatusOne) {
  const std::string tool = toolPath().string();
  PtyOptions options;
  options.workingDirectory = work;
  options.columns = 160;
  PtyProcess picker(
      [&] {
        ::signal(SIGHUP, SIG_IGN);
        ::execl(tool.c_str(), tool.c_str(), "--pick", "image.rom", "2", nullptr);
        return 126;
      },
      options);
  ASSERT_TRUE(picker.waitForText(title));
  picker.send(std::string(right) + "w");
  ASSERT_TRUE(picker.waitForText("written: creature 2"));
  picker.closeMaster();
  const int status = picker.waitExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(recordNow(), std::string("\x8F\x41\xD3\x25\x00\x0A\xFF\x10", 8));
}

// sigabbrev_np gives the name without SIG, so the cases end in TERM, HUP and SEGV.
INSTANTIATE_TEST_SUITE_P(Endings, PickerSignal, ::testing::Values(SIGTERM, SIGHUP, SIGSEGV),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Started as a session of its own, the tool has no shell to continue it: the stop gives the
// terminal back and the kernel's continue takes it again, the picker drawn whole.
TEST_F(PickerRunTest, AStopGivesTheTerminalBackAndTheContinueDrawsThePickerAgain) {
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  tool->send(right);
  ASSERT_TRUE(tool->waitForText("8F*41"));
  // The searches below start here, so the sequences sent at the start of the picker are not taken
  // for those of the stop and the continue.
  const std::size_t before = tool->transcript().size();
  ASSERT_EQ(::kill(tool->pid(), SIGTSTP), 0);
  ASSERT_TRUE(tool->waitFor([&](const VtermScreen&) {
    return tool->transcript().find("\x1b[?1049l", before) != std::string::npos;
  })) << "the terminal was not given back";
  // Mouse reports must be asked for again after the alternate screen is entered, and the unwritten
  // 8F must have outlived the stop.
  ASSERT_TRUE(tool->waitFor([&](const VtermScreen& s) {
    const std::string& t = tool->transcript();
    const std::size_t back = t.find("\x1b[?1049h", before);
    return back != std::string::npos && t.find("\x1b[?1006h", back) != std::string::npos &&
           s.altScreen() && s.contains("to write:  8F*41") && s.contains(title);
  })) << "the picker was not drawn again";
  // One more step, 8F to 90, shows that keys are read again after the continue.
  tool->send(right);
  ASSERT_TRUE(tool->waitForText("to write:  90*41"));
  tool->send("qd");
  EXPECT_TRUE(WIFEXITED(tool->waitExit()));
}

TEST_F(PickerRunTest, ASecondWriterOfTheRecordIsRefusedWhileThePickerHasIt) {
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  const CliOutcome second =
      run({"--set", "image.rom", "2", "1", "=", "=", "=", "=", "=", "=", "="});
  EXPECT_TRUE(second.exitedWith(1)) << second.err;
  EXPECT_NE(second.err.find("Permission denied"), std::string::npos) << second.err;
  // Creature 3's record begins right after creature 2's, so this shows that the refusal covers one
  // record and not the whole file.
  EXPECT_TRUE(
      run({"--set", "image.rom", "3", "1", "=", "=", "=", "=", "=", "=", "="}).exitedWith(0))
      << "another record stays free";
  tool->send("q");
  EXPECT_TRUE(WIFEXITED(tool->waitExit()));
  // Neither the refused --set nor the picker, left without a change, has altered the record.
  EXPECT_EQ(recordNow(), std::string("\x8E\x41\xD3\x25\x00\x0A\xFF\x10", 8));
}

TEST_F(PickerRunTest, ARecordPastTheEndOfTheFileIsRefusedBeforeTheTerminalIsTaken) {
  // At eight bytes a record, creature 9000 would start at 44365 + 8998 * 8 = 116349.
  auto tool = startPicker({"image.rom", "9000"});
  const int status = tool->waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(tool->screen().contains("creature 9000"));
  // The alternate screen was never entered, so the message stands on the user's normal screen.
  EXPECT_FALSE(tool->transcript().find("\x1b[?1049h") != std::string::npos);
  EXPECT_EQ(image(), sampleImage());
}

}  // namespace

// The file cut short under the picker: the length is the open file's own, so the write is refused
// with the length the file has now, and nothing lengthens it.
TEST_F(PickerRunTest, AFileCutShortAfterTheReadIsNotWrittenPastItsNewEnd) {
  auto tool = startPicker({"image.rom", "2"});
  ASSERT_TRUE(tool->waitForText(title));
  const std::size_t cut = recordOffset + 4;
  fs::resize_file(work / "image.rom", cut);
  tool->send(std::string(right) + "w");
  ASSERT_TRUE(tool->waitForText("creature 2 lies past the end of the file (" + std::to_string(cut) +
                                " bytes)"));
  tool->send("qd");
  EXPECT_TRUE(WIFEXITED(tool->waitExit()));
  EXPECT_EQ(fs::file_size(work / "image.rom"), cut);
}
