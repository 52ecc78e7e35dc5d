// The undo line: its bytes, and names quoted so that a real shell gives them back unchanged.
#include "cli/undo_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using tindre::cli::CommandShell;
using tindre::cli::UndoLine;

// What /bin/sh makes of the word: the one argument it passes on.
std::string asShellPassesIt(const std::string& word) {
  // The word goes in unescaped so that the shell does its own expansion. Using '%s' keeps printf
  // from interpreting the name and adds no newline. A word that split in two would also show:
  // printf reuses the format, so a b comes back as ab.
  const std::string command = "printf '%s' " + word;
  std::FILE* shell = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
    out.append(buffer, got);
  ::pclose(shell);
  return out;
}

TEST(UndoLineTest, TheOldBytesInHexAfterTheFileAndCreature) {
  EXPECT_EQ(UndoLine::text("image.rom", 25, {0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38},
                           CommandShell::Posix),
            "undo: tindre --set image.rom 25 0xBB 0x10 0x31 0x2A 0xD3 0x7C 0x31 0x38\n");
  // A name that starts with a dash gets "--" in front, so that it is not read as an option. The
  // empty braces stand for eight zero bytes.
  EXPECT_EQ(UndoLine::text("-x.rom", 1, {}, CommandShell::Posix),
            "undo: tindre --set -- -x.rom 1 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00\n");
  EXPECT_EQ(
      UndoLine::text("C:\\roms\\my image.gba", 2, {}, CommandShell::Cmd),
      "undo: tindre --set \"C:\\roms\\my image.gba\" 2 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00\n");
}

TEST(UndoLineTest, APosixShellGivesTheNameBack) {
  // Most of these hold something a shell would act on if left bare: blanks, quotes, variables,
  // command substitution, globs, a tilde, operators or a comment sign.
  const std::vector<std::string> names{"image.rom", "dir/sub dir/a b.rom",
                                       "it's.rom",  "''",
                                       "$HOME.rom", "`id`.rom",
                                       "a\\b",      "*.rom",
                                       "~/x",       "a;b&c|d",
                                       "é.rom",     "!x",
                                       "(1)",       "#1",
                                       "%x%"};
  for (const std::string& name : names) {
    const auto word = UndoLine::quoted(name, CommandShell::Posix);
    ASSERT_TRUE(word) << name;
    // Compares the round trip, not the quoted spelling, so the quoting style may change as long as
    // the shell returns the same name.
    EXPECT_EQ(asShellPassesIt(*word), name) << *word;
  }
}

TEST(UndoLineTest, ANameThatCannotBePastedWholeGetsNoLine) {
  EXPECT_EQ(UndoLine::text("a\nb.rom", 1, {}, CommandShell::Posix), std::nullopt);
  // The hex escape ends at the bracket, so the name holds a real ESC byte, which a terminal would
  // act on when the line is printed.
  EXPECT_EQ(UndoLine::text("a\x1b[2J.rom", 1, {}, CommandShell::Posix), std::nullopt);
  EXPECT_EQ(UndoLine::text("a\"b", 1, {}, CommandShell::Cmd), std::nullopt);
  // A plain name comes back without quotes, while an ampersand, which separates commands in cmd,
  // forces them.
  EXPECT_EQ(UndoLine::quoted("plain-name_1.rom", CommandShell::Cmd), "plain-name_1.rom");
  EXPECT_EQ(UndoLine::quoted("a&b", CommandShell::Cmd), "\"a&b\"");
}

}  // namespace
