// The undo line: its bytes, and names quoted for the shell, or no line for a name that cannot be
// pasted.
#include "account/undo_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tindre::CommandShell;
using tindre::UndoLine;

TEST(UndoLineTest, TheOldBytesInHexAfterTheFileAndCreature) {
  EXPECT_EQ(UndoLine::text("image.rom", 25, {0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38},
                           CommandShell::Posix),
            "undo: tindre --set image.rom 25 0xBB 0x10 0x31 0x2A 0xD3 0x7C 0x31 0x38\n");
  EXPECT_EQ(UndoLine::text("-x.rom", 1, {}, CommandShell::Posix),
            "undo: tindre --set -- -x.rom 1 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00\n");
  EXPECT_EQ(
      UndoLine::text("C:\\roms\\my image.gba", 2, {}, CommandShell::Cmd),
      "undo: tindre --set \"C:\\roms\\my image.gba\" 2 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00\n");
}

TEST(UndoLineTest, ANameThatCannotBePastedWholeGetsNoLine) {
  EXPECT_EQ(UndoLine::text("a\nb.rom", 1, {}, CommandShell::Posix), std::nullopt);
  EXPECT_EQ(UndoLine::text("a\x1b[2J.rom", 1, {}, CommandShell::Posix), std::nullopt);
  EXPECT_EQ(UndoLine::text("a\"b", 1, {}, CommandShell::Cmd), std::nullopt);
  EXPECT_EQ(UndoLine::quoted("plain-name_1.rom", CommandShell::Cmd), "plain-name_1.rom");
  EXPECT_EQ(UndoLine::quoted("a&b", CommandShell::Cmd), "\"a&b\"");
}

}  // namespace
