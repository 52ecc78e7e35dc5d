// Keys as terminals really send them, typed at the built tool in a pseudo-terminal: Alt as an ESC
// in front of the key, Enter as CR LF or CR NUL, a paste whose end never comes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "platform/vt/key_decoder.h"

namespace tindre::testing::e2e {
namespace {

// The rows of the first value: its prompt, the typed line, the empty line and "done.".
constexpr int valueLineRow = 8, doneRow = 10;

class TerminalKeysTest : public ToolRunTest {
 protected:
  void SetUp() override {
    ToolRunTest::SetUp();
    writeImage(sampleImage());
  }

  unsigned char recordByte(int k) const {
    return static_cast<unsigned char>(image()[recordOffset + k]);
  }
};

// Over a slow link the bytes of one key come apart: with TINDRE_ESC_MS longer than the gap, the
// left arrow whose ESC came 150 ms before its "[D" is still the arrow; with the default it is Esc
// (which erases the line) and then two characters.
TEST_F(TerminalKeysTest, TheEscTimeOfTheEnvironmentHoldsAKeyWhoseBytesComeApart) {
  for (const bool slowLink : {true, false}) {
    SCOPED_TRACE(slowLink ? "TINDRE_ESC_MS=400" : "default");
    writeImage(sampleImage());
    PtyOptions options;
    options.workingDirectory = work;
    if (slowLink) options.environment = {{"TINDRE_ESC_MS", "400"}};
    auto tool =
        std::make_unique<PtyProcess>(std::vector<std::string>{toolPath().string()}, options);
    toFirstValue(*tool);
    sendAndWait(*tool, "12", valueLineRow, "12");
    tool->send("\033");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (slowLink) {
      // The arrow, then the 3 over the 2 (the line is in overwrite mode).
      sendAndWait(*tool, "[D3", valueLineRow, "13");
      sendAndWait(*tool, "\r", doneRow, "done.");
      EXPECT_EQ(recordByte(0), 13);
      sendAndWait(*tool, " ", 11, valuePrompts[1]);
    } else {
      // The line was erased, and "[" is no digit: the prompt asks again after Enter.
      sendAndWait(*tool, "[D3", valueLineRow, "[D3");
    }
    tool->send("\x03");
    ASSERT_TRUE(tool->waitForText("Hit any key to return to system"));
    tool->send(" ");
    tool->waitExit();
  }
}

TEST_F(TerminalKeysTest, AltWithEnterBackspaceOrTabLeavesTheValueLineAsItWas) {
  auto tool = startInTerminal();
  toFirstValue(*tool);
  sendAndWait(*tool, "20", valueLineRow, "20");
  const int bells = tool->screen().bells();
  // Alt+Enter, Alt+Backspace (both codes), Alt+Tab; the 5 after them shows they were all taken.
  sendAndWait(*tool, "\033\r\033\x7f\033\b\033\t5", valueLineRow, "205");
  EXPECT_EQ(tool->screen().rowText(doneRow), "") << "Alt+Enter took the line";
  EXPECT_EQ(tool->screen().bells(), bells) << "the PC ignores these, without a sound";
  EXPECT_EQ(tool->screen().cursorColumn(), 4);

  // Ctrl+Alt with a letter is Alt with the letter: refused with the beep, the line kept.
  sendAndWait(*tool,
              "\033\x15"
              "1",
              valueLineRow, "2051");
  EXPECT_EQ(tool->screen().bells(), bells + 1);
  sendAndWait(*tool, "\x7f\r", doneRow, "done.");
  EXPECT_EQ(recordByte(0), 205);
}

TEST_F(TerminalKeysTest, EnterSentAsCrLfOrCrNulTakesNoKeyWaitWithIt) {
  auto tool = startInTerminal();
  ASSERT_TRUE(tool->waitForText("file name?:"));
  sendAndWait(*tool, "image.rom\r\n", 4, "tind:");
  sendAndWait(*tool, std::to_string(creature) + "\r\n", 6, shinyRow);
  // Had the LF ended the record's key wait, this 5 would be typed into the first value.
  sendAndWait(*tool, "5", 7, valuePrompts[0]);
  sendAndWait(*tool, std::string("9\r\0", 3), doneRow, "done.");
  // Likewise the NUL and the wait after "done.".
  sendAndWait(*tool, "4", 11, valuePrompts[1]);
  sendAndWait(*tool, "8\r\n", 14, "done.");
  EXPECT_EQ(tool->screen().rowText(valueLineRow), "9");
  EXPECT_EQ(tool->screen().rowText(12), "8");
  EXPECT_EQ(recordByte(0), 9);
  EXPECT_EQ(recordByte(1), 8);
}

TEST_F(TerminalKeysTest, APasteDecidesNothingItsLineEndsAreDroppedWithOneBeep) {
  auto tool = startInTerminal();
  ASSERT_TRUE(tool->waitForText("file name?:"));
  sendAndWait(*tool, "image.rom\r", 4, "tind:");
  sendAndWait(*tool, std::to_string(creature) + "\r", 6, shinyRow);
  // A pasted line end at the record's key wait is no key: the 5 typed after it is.
  tool->send("\033[200~\r\n\033[201~");
  sendAndWait(*tool, "5", 7, valuePrompts[0]);
  const int bells = tool->screen().bells();
  // Three pasted lines make one line of their characters: nothing is written meanwhile.
  sendAndWait(*tool, "\033[200~1\r2\n\r\n3\r\n\033[201~", valueLineRow, "123");
  EXPECT_EQ(tool->screen().bells(), bells + 1) << "one beep for the paste's line ends";
  EXPECT_EQ(tool->screen().rowText(doneRow), "");
  EXPECT_EQ(recordByte(0), originalRecord[0]);
  sendAndWait(*tool, "\x7f\x7f\r", doneRow, "done.");  // the typed Enter takes the line
  EXPECT_EQ(recordByte(0), 1);
  EXPECT_EQ(recordByte(1), originalRecord[1]);
}

TEST_F(TerminalKeysTest, APasteWhoseEndNeverComesGivesKeysAgainAfterAQuietSecond) {
  auto tool = startInTerminal();
  ASSERT_TRUE(tool->waitForText("file name?:"));
  sendAndWait(*tool, "\033[200~abc", 3, "file name?:abc");
  // The quiet itself is what ends the paste: nothing on the screen can be waited for instead.
  std::this_thread::sleep_for(platform::vt::KeyDecoder::pasteTimeout +
                              std::chrono::milliseconds(200));
  // Left moves the cursor onto the c, which X then overwrites.
  sendAndWait(*tool, "\033[DX", 3, "file name?:abX");
  EXPECT_EQ(tool->screen().cursorColumn(), 15);
}

}  // namespace
}  // namespace tindre::testing::e2e
