// The manual page as man renders it: groff finds nothing to warn about at its strictest, and
// every command of its EXAMPLES is one the command line takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace {

// The path comes from the source tree the tests were built from, so they don't depend on the
// working directory. The commands below put it in single quotes, which keeps a path with spaces
// one shell word.
const std::string pagePath = std::string(TINDRE_SOURCE_DIR) + "/tindre.1";

// A page that can't be opened reads as an empty text, which then fails the searches for headings
// in the tests below.
std::string pageText() {
  std::ifstream in(pagePath);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ManualPageGroffTest, RendersWithoutAWarning) {
  // With -z groff prints no rendered page, and 2>&1 sends its complaints down the pipe, so
  // whatever is read here is a diagnostic.
  const std::string command = "groff -ww -man -Tutf8 -z '" + pagePath + "' 2>&1";
  FILE* groff = ::popen(command.c_str(), "r");
  ASSERT_NE(groff, nullptr);
  std::string said;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, groff)) > 0;)
    said.append(buffer, n);
  const int status = ::pclose(groff);
  ASSERT_TRUE(WIFEXITED(status));
  // popen runs the command through the shell, which exits with 127 when it can't find the program.
  if (WEXITSTATUS(status) == 127) GTEST_SKIP() << "no groff here (make test installs it)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << said;
  // A warning need not change groff's exit status, so the text is checked as well.
  EXPECT_EQ(said, "");
}

// The page's text of a line, less its font changes, with "\-" as "-".
std::string plain(std::string line) {
  for (const std::string escape : {"\\fB", "\\fR", "\\fI", "\\fP"}) {
    for (std::size_t at; (at = line.find(escape)) != std::string::npos;) line.erase(at, 3);
  }
  // Only the backslash goes: "\-\-show" becomes "--show".
  for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
  return line;
}

TEST(ManualPageGroffTest, EveryExampleCommandIsOneTheCommandLineTakes) {
  const std::string page = pageText();
  const std::size_t examples = page.find("\n.SH EXAMPLES\n");
  ASSERT_NE(examples, std::string::npos);
  // The search starts one past the match so that it can't find the EXAMPLES heading again. If no
  // section follows, end is npos and substr simply runs to the end of the page.
  const std::size_t end = page.find("\n.SH ", examples + 1);
  const std::string section = page.substr(examples, end - examples);
  std::size_t commands = 0;
  for (std::size_t start = 0; start < section.size();) {
    const std::size_t stop = std::min(section.find('\n', start), section.size());
    const std::string line = plain(section.substr(start, stop - start));
    start = stop + 1;
    if (!line.starts_with("$ tindre")) continue;
    ++commands;
    // The words after the program's name, up to a pipe or a redirection.
    std::vector<std::string> words;
    // "$ tindre" is 8 characters long. "$ tindre --show a.rom 1 | less" gives the words "--show",
    // "a.rom" and "1". Words are cut at spaces alone, so quotes in an example would not hold a
    // name together.
    for (std::size_t at = 8; at < line.size();) {
      const std::size_t from = line.find_first_not_of(' ', at);
      if (from == std::string::npos || line[from] == '|' || line[from] == '>') break;
      at = std::min(line.find(' ', from), line.size());
      words.push_back(line.substr(from, at - from));
    }
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    const auto parsed = tindre::cli::CommandLine::parse(arguments);
    // The message after << is evaluated only on failure, when the variant does hold a UsageError;
    // std::get would throw otherwise.
    EXPECT_TRUE(std::holds_alternative<tindre::cli::Invocation>(parsed))
        << line << ": " << std::get<tindre::cli::UsageError>(parsed).message;
  }
  // Without this count, a page whose examples no longer start with "$ tindre" would pass with
  // nothing checked.
  EXPECT_GE(commands, 4u);
}

// docs/tindre.txt is the page as tools/manual_text.sh renders it, made with `make docs`: one source.
TEST(ManualPageGroffTest, TheTextInDocsIsThePageAsRendered) {
  const std::string source = TINDRE_SOURCE_DIR;
  const std::string command = "'" + source + "/tools/manual_text.sh' '" + pagePath + "' 2>&1";
  FILE* groff = ::popen(command.c_str(), "r");
  ASSERT_NE(groff, nullptr);
  std::string rendered;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, groff)) > 0;)
    rendered.append(buffer, n);
  const int status = ::pclose(groff);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 127) GTEST_SKIP() << "no groff here (make test installs it)";
  ASSERT_EQ(WEXITSTATUS(status), 0) << rendered;
  std::ifstream in(source + "/docs/tindre.txt", std::ios::binary);
  const std::string kept{std::istreambuf_iterator<char>(in), {}};
  // Comparing inside EXPECT_TRUE keeps a failure to this one hint, where EXPECT_EQ would print
  // both texts.
  EXPECT_TRUE(kept == rendered) << "docs/tindre.txt is not tindre.1 as rendered: run `make docs`";
}

TEST(ManualPageGroffTest, NamesTheColourVariablesAndWhereToReadOn) {
  const std::string page = pageText();
  for (const char* variable : {"\n.B COLORTERM\n", "\n.B TERM\n", "\n.B NO_COLOR\n"})
    EXPECT_NE(page.find(variable), std::string::npos) << variable;
  EXPECT_NE(page.find("\n.SH SEE ALSO\n"), std::string::npos);
}

}  // namespace
