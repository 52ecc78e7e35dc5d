// README is the front door: each of its links and pictures leads to a file of the tree, so that a
// renamed document or a picture not made leaves no dead link behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(FrontDoor, EveryLinkOfTheReadmeLeadsToAFile) {
  const fs::path source = TINDRE_SOURCE_DIR;
  std::ifstream in(source / "README.md", std::ios::binary);
  const std::string readme{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(readme.empty());
  // "[text](target)" and "![alt](target)"; the text may run over lines.
  const std::regex link(R"(\]\(([^)#\s]+)(#[^)\s]*)?\))");
  std::vector<std::string> targets;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), link);
       it != std::sregex_iterator(); ++it)
    targets.push_back((*it)[1].str());
  EXPECT_FALSE(targets.empty()) << "README links to the manual's text and the map";
  for (const std::string& target : targets) {
    if (target.starts_with("http://") || target.starts_with("https://")) continue;
    EXPECT_TRUE(fs::is_regular_file(source / target)) << target;
  }
}

}  // namespace
