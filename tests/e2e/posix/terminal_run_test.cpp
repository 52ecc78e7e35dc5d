// The built tool in a pseudo-terminal, read through a terminal emulator as the user would see it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/posix/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using tindre::platform::Rgb;
using tindre::testing::PtyOptions;
using tindre::testing::PtyProcess;
using tindre::testing::VtermScreen;
using tindre::testing::e2e::pressKeyUntilExit;

// Runs the built tool in a pseudo-terminal and checks what a user would see, what the process
// returns and what is left in the image file. The fixture writes a fresh image.rom into the work
// directory, a test starts the tool and then alternates keys with waits for a known row, because
// output arrives asynchronously. Rows and columns count from 1. File contents are checked after
// the tool has exited, together with the exit status and the terminal's restored state.
constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb cyan{0, 170, 170};
constexpr Rgb lightBlue{85, 85, 255};
constexpr Rgb darkGrey{85, 85, 85};

// Where a creature's eight-byte record starts in image.rom, counted from 0, so the same number
// indexes the bytes that image() returns.
std::streamoff recordOf(int creature) {
  return static_cast<std::streamoff>(tindre::testing::e2e::offsetOf(creature));
}

class TerminalRunTest : public tindre::testing::e2e::ToolRunTest {
 protected:
  void SetUp() override {
    ToolRunTest::SetUp();
    // A fatal assertion leaves just the function it stands in, so a failed base SetUp still comes
    // back here; without this check the image would be written with no work directory to rely on.
    if (HasFatalFailure()) return;
    std::vector<char> image(50000, 0);
    // The record mixes two-digit bytes with 0x00 and 0x0A, so the screen rows also show how
    // one-digit values are padded: "0  A  FF 10".
    const unsigned char record[8] = {0x8E, 0x41, 0xD3, 0x25, 0x00, 0x0A, 0xFF, 0x10};
    for (int k = 0; k < 8; ++k) image[recordOf(2) + k] = static_cast<char>(record[k]);
    // The temporary stream is closed at the end of this statement, so the whole image is on disk
    // before a test starts the tool.
    std::ofstream(work / "image.rom", std::ios::binary).write(image.data(), image.size());
  }

  std::unique_ptr<PtyProcess> start() const { return startInTerminal(); }

  // Reads the file anew at each call. The bytes are unsigned so that 0x8E compares equal to 0x8E
  // and not to a negative char.
  std::vector<unsigned char> image() {
    std::ifstream in(work / "image.rom", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  static bool rowIs(const VtermScreen& screen, int row, const std::string& text) {
    return screen.rowText(row) == text;
  }
  // Sends the bytes, then waits until the row shows the text.
  static void sendAndWait(PtyProcess& tool, const std::string& bytes, int row,
                          const std::string& text) {
    // The wait ends at once if the row already shows the text, so callers name a row that the
    // bytes will change. A failed wait returns from this helper only; the test itself runs on.
    tool.send(bytes);
    ASSERT_TRUE(tool.waitFor([&](const VtermScreen& s) { return rowIs(s, row, text); }))
        << "row " << row << " shows '" << tool.screen().rowText(row) << "', not '" << text << "'";
  }
  // The terminal is back as it was: main screen, cursor shown, the settings it had.
  static void expectTerminalGivenBack(PtyProcess& tool) {
    EXPECT_FALSE(tool.screen().altScreen());
    EXPECT_TRUE(tool.screen().cursorVisible());
    EXPECT_TRUE(tindre::testing::sameTermios(tool.termiosNow(), tool.initialTermios()));
  }
};

TEST_F(TerminalRunTest, NormalRunShowsEveryScreenAndGivesTheTerminalBack) {
  auto tool = start();
  ASSERT_TRUE(tool->waitForText("file name?:"));
  const VtermScreen& screen = tool->screen();
  EXPECT_TRUE(screen.altScreen());
  EXPECT_TRUE(screen.cursorVisible()) << "the entry cursor waits after the prompt";
  EXPECT_EQ(screen.cursorRow(), 3);
  // The prompt "file name?:" fills columns 1 to 11, so typing starts in column 12.
  EXPECT_EQ(screen.cursorColumn(), 12);
  EXPECT_EQ(screen.cursorShape(), 1) << "a block in overwrite mode";
  EXPECT_EQ(screen.rowText(1), "Tindari Pallete Editor");
  EXPECT_EQ(screen.rowText(2), "by Jx-vorlund");
  EXPECT_EQ(screen.foregroundAt(1, 1), white);
  EXPECT_EQ(screen.backgroundAt(1, 1), black);
  EXPECT_FALSE(screen.backgroundIsDefault(30, 80)) << "black is sent, not left to the theme";

  sendAndWait(*tool, "image.rom\r", 4, "tind:");
  sendAndWait(*tool, "0\r", 6, "tind:");
  sendAndWait(*tool, "-5\r", 8, "tind:");
  EXPECT_EQ(screen.rowText(3), "file name?:image.rom");
  EXPECT_EQ(screen.rowText(5), "sory no go");
  EXPECT_EQ(screen.rowText(7), "sory no go");

  // Row 6 is the lowest row of the record, so waiting for it lets the rows above arrive before
  // they are checked.
  sendAndWait(*tool, "2\r", 6, "0  A  FF 10");
  EXPECT_EQ(screen.rowText(1), "");
  EXPECT_EQ(screen.rowText(3), "normal");
  EXPECT_EQ(screen.rowText(4), "8E 41 D3 25");
  EXPECT_EQ(screen.rowText(5), "shiny");
  EXPECT_EQ(screen.foregroundAt(3, 1), lightBlue);
  // Column 10 is the first digit of the fourth byte, 25, so the colour is shown to reach the end
  // of the row; column 7 of row 6 is likewise the first F of FF.
  EXPECT_EQ(screen.foregroundAt(4, 10), lightBlue);
  EXPECT_EQ(screen.foregroundAt(5, 1), darkGrey);
  EXPECT_EQ(screen.foregroundAt(6, 7), darkGrey);

  sendAndWait(*tool, " ", 7, "Please type in the number in decimal -( color 1 part1)");
  EXPECT_EQ(screen.foregroundAt(7, 1), cyan);
  const std::vector<std::string> laterPrompts{"(color1 part2)", "(color2 part1)", "(color2 part2)",
                                              "(shiny1 part1)", "(shiny1 part2)", "(shiny2 part1)",
                                              "(shiny2 part2)"};
  for (int k = 0; k < 8; ++k) {
    // Each value takes four rows from row 7 on; from value 5 on the band scrolls at row 29.
    sendAndWait(*tool, std::to_string(k + 1) + "\r", k < 5 ? 10 + 4 * k : 28, "done.");
    // Value 6 (k = 5) has its prompt on row 27 and its number on row 28. The empty line and
    // "done." then scroll the band twice, which leaves the number on row 26 and "done." on row 28.
    if (k == 5) {
      EXPECT_EQ(screen.rowText(26), "6");
      EXPECT_EQ(screen.rowText(27), "") << "the empty line of value 5 was the first on row 29";
      EXPECT_EQ(screen.rowText(29), "");
    }
    if (k == 7) break;
    // The next prompt goes below "done.": row 11 after value 1, row 23 after value 4, row 27 after
    // value 5. Later ones are printed on row 29 and pushed up to row 28 by their own line end.
    const int promptRow = k < 4 ? 11 + 4 * k : k == 4 ? 27 : 28;
    sendAndWait(*tool, " ", promptRow, "Please type in the number in decimal- " + laterPrompts[k]);
  }
  EXPECT_EQ(screen.rowText(30), "") << "row 30 stays blank";
  tool->send(" ");
  const int status = tool->waitExit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The closing line was drawn before the display went back: replay what came before the switch
  // back to the main screen.
  const std::string& transcript = tool->transcript();
  VtermScreen beforeEnd;
  // Searching from the end finds the last switch to the main screen. The emulator starts empty, so
  // the rows below come from the replayed bytes alone.
  beforeEnd.feed(transcript.substr(0, transcript.rfind("\x1b[?1049l")));
  EXPECT_EQ(beforeEnd.rowText(5), "    you have used tindrel gold v2.10");
  // The closing line begins with four blanks, so column 5 holds its first visible letter.
  EXPECT_EQ(beforeEnd.foregroundAt(5, 5), lightBlue);
  EXPECT_EQ(beforeEnd.rowText(3), "");
  expectTerminalGivenBack(*tool);

  const auto bytes = image();
  for (int k = 0; k < 8; ++k) EXPECT_EQ(bytes[recordOf(2) + k], k + 1);
}

TEST_F(TerminalRunTest, RefusedLinesAreAskedAgain) {
  auto tool = start();
  ASSERT_TRUE(tool->waitForText("file name?:"));
  sendAndWait(*tool, "image.rom\r", 4, "tind:");
  sendAndWait(*tool, "12abc\r", 7, "tind:");
  EXPECT_EQ(tool->screen().rowText(4), "tind:12abc");
  EXPECT_EQ(tool->screen().rowText(5), "");
  EXPECT_EQ(tool->screen().rowText(6), "Redo from start");
  // 40000 is above 32767, the largest signed 16-bit number. The extra "Overflow" row puts the next
  // prompt four rows down, from 7 to 11, where "12abc" moved it three, from 4 to 7.
  sendAndWait(*tool, "40000\r", 11, "tind:");
  EXPECT_EQ(tool->screen().rowText(8), "");
  EXPECT_EQ(tool->screen().rowText(9), "Overflow");
  EXPECT_EQ(tool->screen().rowText(10), "Redo from start");
}

TEST_F(TerminalRunTest, FatalErrorAtAValuePromptIsReportedUntilAKey) {
  auto tool = start();
  ASSERT_TRUE(tool->waitForText("file name?:"));
  sendAndWait(*tool, "image.rom\r", 4, "tind:");
  sendAndWait(*tool, "2\r", 3, "normal");
  sendAndWait(*tool, " ", 7, "Please type in the number in decimal -( color 1 part1)");
  // 255.5 rounds to 256, one more than a byte holds. The wait that follows looks for the last line
  // of the report, so the rows above it are complete when they are read.
  tool->send("255.5\r");
  ASSERT_TRUE(tool->waitForText("Hit any key to return to system"));
  const VtermScreen& screen = tool->screen();
  EXPECT_EQ(screen.rowText(8), "255.5");
  EXPECT_EQ(screen.rowText(9), "");
  EXPECT_EQ(screen.rowText(10), "");
  // Only the start of the row is compared, which leaves the address open: rfind with position 0
  // can match nowhere but at the beginning.
  EXPECT_EQ(screen.rowText(11).rfind("Illegal function call in module TINDRE   at address ", 0), 0u)
      << screen.rowText(11);
  EXPECT_EQ(screen.rowText(12), "");
  EXPECT_EQ(screen.rowText(13), "Hit any key to return to system");
  const int status = pressKeyUntilExit(*tool);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  expectTerminalGivenBack(*tool);
  EXPECT_EQ(image()[recordOf(2)], 0x8E) << "the refused value was not written";
}

TEST_F(TerminalRunTest, BreakDuringTheFileNameCreatesNothing) {
  auto tool = start();
  ASSERT_TRUE(tool->waitForText("file name?:"));
  sendAndWait(*tool, "new.rom", 3, "file name?:new.rom");
  // Byte 3 is Ctrl-C. It has to reach the tool as a key and not as a signal, which is why the test
  // also asserts that the process exited by itself, with status 0.
  tool->send("\x03");
  ASSERT_TRUE(tool->waitForText("Hit any key to return to system"));
  EXPECT_EQ(tool->screen().rowText(3), "file name?:new.rom*Break*");
  EXPECT_EQ(tool->screen().rowText(4), "Hit any key to return to system");
  const int status = pressKeyUntilExit(*tool);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expectTerminalGivenBack(*tool);
  // Both spellings are looked for, so a file created under an upper-case form of the name would be
  // noticed too.
  EXPECT_FALSE(fs::exists(work / "new.rom"));
  EXPECT_FALSE(fs::exists(work / "NEW.ROM"));
}

// A character code page 437 lacks cannot be shown, so it must not be kept either: the line
// refuses it with the beep and holds only what the user sees; a key wait takes it as a key.
TEST_F(TerminalRunTest, ACharacterTheFontLacksBeepsAndLeavesTheLineAsItWas) {
  // The two UTF-8 bytes of one character, U+0151; the tool must treat them as a unit and beep
  // once, not twice.
  const std::string oDoubleAcute = "\xc5\x91";
  auto tool = start();
  ASSERT_TRUE(tool->waitForText("file name?:"));
  const VtermScreen& screen = tool->screen();
  sendAndWait(*tool, "a", 3, "file name?:a");
  const int bellsBefore = screen.bells();

  tool->send(oDoubleAcute);
  // The refused character changes nothing on the row, so the bell count is the one thing that
  // tells the test it has been handled.
  ASSERT_TRUE(tool->waitFor([&](const VtermScreen& s) { return s.bells() > bellsBefore; }))
      << "no beep for a character the font lacks";
  EXPECT_EQ(screen.rowText(3), "file name?:a");
  EXPECT_EQ(screen.cursorColumn(), 13) << "the cursor stays after the a";

  // Typed in one burst with other characters, it still beeps once and drops nothing else.
  sendAndWait(*tool, "b" + oDoubleAcute + "c", 3, "file name?:abc");
  // One beep for the character sent alone and one for the same character inside the burst.
  EXPECT_EQ(screen.bells(), bellsBefore + 2);

  tool->send("\x03");
  ASSERT_TRUE(tool->waitForText("Hit any key to return to system"));
  EXPECT_EQ(screen.rowText(3), "file name?:abc*Break*");
  int status = -1;
  // Up to 40 tries of 250 ms, about ten seconds in all. The character is sent again in each round,
  // so the test does not hang on the first one coming too early for the key wait.
  for (int attempt = 0; attempt < 40 && status == -1; ++attempt) {
    tool->send(oDoubleAcute);
    status = tool->waitExit(std::chrono::milliseconds(250));
  }
  // If the tool never ended, status is still -1, which WIFEXITED reads as no normal exit, so this
  // assertion fails.
  ASSERT_TRUE(WIFEXITED(status)) << "the key wait did not take the character as a key";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expectTerminalGivenBack(*tool);
}

}  // namespace
