// Names quoted by the undo line, given back unchanged by a real POSIX shell.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "account/undo_line.h"

namespace {

using tindre::CommandShell;
using tindre::UndoLine;

// What /bin/sh makes of the word: the one argument it passes on.
std::string asShellPassesIt(const std::string& word) {
  const std::string command = "printf '%s' " + word;
  std::FILE* shell = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
    out.append(buffer, got);
  ::pclose(shell);
  return out;
}

TEST(UndoLineTest, APosixShellGivesTheNameBack) {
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
    EXPECT_EQ(asShellPassesIt(*word), name) << *word;
  }
}

}  // namespace
