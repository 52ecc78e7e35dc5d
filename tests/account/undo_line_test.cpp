// The undo line: its bytes, the program as invoked, names quoted for the shell, --grow where the
// record still ends past the file's end, or the one line that says why a name gets no line.
#include "account/undo_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tindre::CommandShell;
using tindre::PastedCommand;
using tindre::UndoLine;

const PastedCommand posix{CommandShell::Posix, "tindre"};
const PastedCommand cmd{CommandShell::Cmd, "tindre"};
const std::string zeros = " 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00\n";

TEST(UndoLineTest, TheOldBytesInHexAfterTheFileAndCreature) {
  EXPECT_EQ(
      UndoLine::text("image.rom", 25, {0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38}, posix),
      "undo: tindre --set image.rom 25 0xBB 0x10 0x31 0x2A 0xD3 0x7C 0x31 0x38\n");
  EXPECT_EQ(UndoLine::text("-x.rom", 1, {}, posix), "undo: tindre --set -- -x.rom 1" + zeros);
  EXPECT_EQ(UndoLine::text("x.rom", 9000, {}, posix, true),
            "undo: tindre --set --grow x.rom 9000" + zeros);
  EXPECT_EQ(UndoLine::text("C:\\roms\\my image.gba", 2, {}, cmd),
            "undo: tindre --set \"C:\\roms\\my image.gba\" 2" + zeros);
}

// The program is named as invoked where that holds a folder, quoted as a name is.
TEST(UndoLineTest, TheProgramAsInvokedWhereItNamesAFolder) {
  struct Case {
    CommandShell shell;
    std::string invokedAs;
    std::string program;  // as the line begins with it
  };
  const std::vector<Case> cases{
      {CommandShell::Posix, "tindre", "tindre"},
      {CommandShell::Posix, "build/tindre", "build/tindre"},
      {CommandShell::Posix, "/opt/my tools/tindre", "'/opt/my tools/tindre'"},
      {CommandShell::Posix, "", "tindre"},
      {CommandShell::Posix, "tin\\dre", "tindre"},  // a backslash separates nothing there
      {CommandShell::Cmd, "tindre", "tindre"},
      {CommandShell::Cmd, "tindre.exe", "tindre"},
      {CommandShell::Cmd, "build\\tindre.exe", "\"build\\tindre.exe\""},
      {CommandShell::Cmd, "C:tindre.exe", "C:tindre.exe"},
      {CommandShell::Cmd, "C:\\Program Files\\tindre.exe", "\"C:\\Program Files\\tindre.exe\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UndoLine::text("a.rom", 1, {}, PastedCommand::of(c.shell, c.invokedAs)),
              "undo: " + c.program + " --set a.rom 1" + zeros)
        << c.invokedAs;
  }
}

TEST(UndoLineTest, ANameThatCannotBePastedWholeGetsALineSayingWhy) {
  struct Case {
    std::string name;
    const PastedCommand& command;
    std::string line;
  };
  const std::string control =
      "undo: none, for the file's name: it holds a control code, which a pasted line would not "
      "keep\n";
  const std::string percent =
      "undo: none, for the file's name: cmd would take its % for a variable\n";
  const std::vector<Case> cases{
      {"a\nb.rom", posix, control},
      {"a\x1b[2J.rom", posix, control},
      {"a\"b", cmd, "undo: none, for the file's name: cmd cannot quote its double quote\n"},
      {"100%PATH%.rom", cmd, percent},
      {"100%.rom", cmd, percent},  // a batch file drops a lone %
  };
  for (const Case& c : cases) EXPECT_EQ(UndoLine::text(c.name, 1, {}, c.command), c.line) << c.name;
  EXPECT_EQ(UndoLine::text("a.rom", 1, {}, PastedCommand::of(CommandShell::Cmd, "C:\\100%\\t.exe")),
            "undo: none, for the program's name: cmd would take its % for a variable\n");
  // A POSIX shell takes a % as it stands.
  EXPECT_EQ(UndoLine::text("100%PATH%.rom", 1, {}, posix),
            "undo: tindre --set '100%PATH%.rom' 1" + zeros);
  EXPECT_EQ(UndoLine::quoted("plain-name_1.rom", CommandShell::Cmd), "plain-name_1.rom");
  EXPECT_EQ(UndoLine::quoted("a&b", CommandShell::Cmd), "\"a&b\"");
}

}  // namespace
