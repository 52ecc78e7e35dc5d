// The built tool given what a careless or hostile user types: file names the shaping or the open
// refuses, and control bytes and escape sequences at a prompt.
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/posix/e2e_support.h"

namespace tindre::testing::e2e {
namespace {

using HostileInputTest = ToolRunTest;

TEST_F(HostileInputTest, EveryRefusedNameEndsWithItsErrorAndCreatesNothing) {
  struct Case {
    std::string name;
    std::string message;
  };
  // The drive counts towards the 129 characters of a full name: "C:", "\" and 14 components of
  // 8 characters and a separator fill them.
  std::string longest = "\\";
  for (int i = 0; i < 14; ++i) longest += "abcdefgh\\";
  std::vector<Case> cases{
      {"longfilename.bin", "Bad file name"},  // the inserted "." and then a typed one
      {"image..bi", "Bad file name"},
      {".bin", "Bad file name"},
      {"..bin", "Bad file name"},
      {"...", "Bad file name"},
      {"\\..\\image.rom", "Bad file name"},  // ".." right after the root
      {"*.bin", "Bad file name"},
      {"a\x01z", "Bad file name"},
      {"a\x1az", "Bad file name"},
      {longest + "x", "Bad file name"},  // the 130th character
      {longest, "Path not found"},       // one fewer: shaped, then looked for
      {"kybd:", "Bad file mode"},
      {"KyBd:", "Bad file mode"},
      {"scrn:", "Bad file mode"},
      {"cons:", "Bad file mode"},
      {"com1:", "Bad file mode"},
      {"com2:", "Bad file mode"},
      {"lpt2:", "Bad file mode"},
      {"lpt3:", "Bad file mode"},
      {"PIPE:", "Device unavailable"},
      {"b:", "Device unavailable"},  // a drive there is not, with nothing after it
      {"nodir\\x.bin", "Path not found"},
      {"plain.txt/x.bin", "Path not found"},  // a file where a directory should be
      {"sub", "Path/File access error"},      // a directory opens under no access code
      {"sub/", "Path/File access error"},
      {".", "Path/File access error"},
  };
  for (const char refused : std::string_view("\"+;<=>[]"))
    cases.push_back({std::string("a") + refused + "z", "Bad file name"});
  cases.push_back({"ab:z", "Bad file name"});     // a colon that does not follow a drive letter
  cases.push_back({"\"a,z\"", "Bad file name"});  // a comma is part of a text only in quotes

  fs::create_directory(work / "sub");
  std::ofstream(work / "plain.txt") << "text";
  const std::vector<std::string> before = workEntries();
  for (const Case& c : cases) {
    SCOPED_TRACE("name '" + c.name + "'");
    const Outcome outcome = runRedirected(c.name + "\r1\r");
    EXPECT_TRUE(outcome.exitedWith(1)) << outcome.status;
    const std::string expected =
        "file name?:" + c.name + "\r\n\r\n" + c.message + " in module TINDRE   at address ";
    EXPECT_NE(outcome.transcript.find(expected), std::string::npos) << outcome.transcript;
    EXPECT_EQ(outcome.transcript.find("tind:"), std::string::npos);
    EXPECT_EQ(workEntries(), before) << "nothing is created";
    EXPECT_TRUE(fs::is_empty(work / "sub"));
    for (const auto& entry : fs::directory_iterator(work)) {  // the next case starts clean
      if (std::find(before.begin(), before.end(), entry.path().filename()) == before.end())
        fs::remove_all(entry.path());
    }
  }
}

// Whether every control byte the tool sent to the terminal is part of a control sequence (ESC [
// parameters, intermediates, final byte) or the bell, and no character it sent is a C1 control;
// a byte the user typed would show up here if it went to the terminal as it is.
::testing::AssertionResult onlyDisplaySequences(std::string_view out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(out[i]);
    if (byte == 0x1B) {
      std::size_t end = i + 1;
      if (end >= out.size() || out[end] != '[')
        return ::testing::AssertionFailure() << "an ESC that starts no CSI at byte " << i;
      ++end;
      while (end < out.size() && out[end] >= 0x20 && out[end] <= 0x3F) ++end;
      if (end >= out.size() || out[end] < 0x40 || out[end] > 0x7E)
        return ::testing::AssertionFailure() << "a CSI cut short at byte " << i;
      i = end;
    } else if ((byte < 0x20 && byte != 0x07) || byte == 0x7F) {
      return ::testing::AssertionFailure() << "control byte " << int{byte} << " at byte " << i;
    } else if (byte == 0xC2 && i + 1 < out.size() &&
               static_cast<std::uint8_t>(out[i + 1]) >= 0x80 &&
               static_cast<std::uint8_t>(out[i + 1]) <= 0x9F) {
      return ::testing::AssertionFailure() << "a C1 control in UTF-8 at byte " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(HostileInputTest, ControlBytesAndEscapeSequencesAtAPromptChangeNoTerminalMode) {
  writeImage(sampleImage());
  auto tool = startInTerminal();
  const VtermScreen& screen = tool->screen();
  ASSERT_TRUE(tool->waitForText("file name?:"));
  const auto showsLine = [&](const std::string& line) {
    const bool shown =
        tool->waitFor([&](const VtermScreen& s) { return s.rowText(3) == "file name?:" + line; });
    return shown ? ::testing::AssertionSuccess()
                 : ::testing::AssertionFailure() << "row 3 shows '" << screen.rowText(3) << "'";
  };
  const auto gridIntact = [&] {
    EXPECT_TRUE(screen.altScreen());
    EXPECT_TRUE(screen.cursorVisible()) << "the entry cursor";
    EXPECT_EQ(screen.rowText(1), "Tindari Pallete Editor");
    EXPECT_EQ(screen.rowText(2), "by Jx-vorlund");
    EXPECT_TRUE(onlyDisplaySequences(tool->transcript()));
  };

  {
    // The codes below 32 that are no editing key (127 is the terminal's Backspace).
    SCOPED_TRACE("the control codes the line editor types");
    tool->send("\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a");
    EXPECT_TRUE(showsLine("☺♦☼►◄‼▬↨↑↓→"));
    gridIntact();
    tool->send("\x1b");  // Esc erases the line
    ASSERT_TRUE(showsLine(""));
  }
  {
    SCOPED_TRACE("UTF-8 characters of code page 437");
    tool->send("é░π█☺");
    EXPECT_TRUE(showsLine("é░π█☺"));
    gridIntact();
    tool->send("\x1b");
    ASSERT_TRUE(showsLine(""));
  }
  {
    SCOPED_TRACE("sequences that would switch the terminal's modes");
    // The main screen, a window title, a full reset; the character after them shows they have been
    // read. Whatever they type into the line, none of them may reach the terminal.
    tool->send(
        "\x1b[?1049l\x1b]0;title\x07\x1b"
        "c\x1b[?25l\x1b[2J\x01");
    EXPECT_TRUE(tool->waitFor([](const VtermScreen& s) { return s.rowText(3).ends_with("☺"); }))
        << screen.rowText(3);
    gridIntact();
    tool->send("\x1b");
    ASSERT_TRUE(showsLine(""));
  }
  {
    SCOPED_TRACE("a bracketed paste holding ESC and control bytes");
    // In a paste every byte is the key of its code: the ESC erases what came before it, and the
    // sequence after it is typed as its characters.
    tool->send(
        "\x1b[200~\x01"
        "A\x1b[?1049l\x04\x1b[201~");
    EXPECT_TRUE(showsLine("[?1049l♦"));
    gridIntact();
    tool->send("\x1b");
    ASSERT_TRUE(showsLine(""));
  }

  // The tool still works: the entry goes on to the next prompt.
  tool->send("image.rom\r");
  EXPECT_TRUE(tool->waitFor([](const VtermScreen& s) { return s.rowText(4) == "tind:"; }))
      << screen.rowText(4);
  EXPECT_EQ(screen.rowText(3), "file name?:image.rom");
  gridIntact();
}

}  // namespace
}  // namespace tindre::testing::e2e
