// The manual page is the long form of --help: every option that --help lists is in it too, so
// the two cannot drift apart as options are added.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "cli/command_line.h"

namespace {

std::set<std::string> longOptionsIn(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it)
    found.insert((*it)[1].str());
  return found;
}

TEST(ManualPageTest, ListsEveryOptionThatHelpLists) {
  std::ifstream in(std::string(TINDRE_SOURCE_DIR) + "/tindre.1");
  ASSERT_TRUE(in) << "tindre.1 beside the sources";
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  const std::set<std::string> inHelp =
      longOptionsIn(tindre::cli::CommandLine::helpText(), std::regex(R"(--([a-z]+(?:-[a-z]+)*))"));
  // The page writes each hyphen of an option as \-, so "--no-preview" is one name, not "--no".
  std::set<std::string> onPage;
  for (std::string option : longOptionsIn(page, std::regex(R"(\\-\\-([a-z]+(?:\\-[a-z]+)*))"))) {
    for (std::size_t at; (at = option.find("\\-")) != std::string::npos;) option.erase(at, 1);
    onPage.insert(option);
  }
  ASSERT_GE(inHelp.size(), 6u) << "the help lists its options";
  for (const std::string& option : inHelp)
    EXPECT_TRUE(onPage.count(option)) << "--" << option << " is missing from the manual page";
}

}  // namespace
