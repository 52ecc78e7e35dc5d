// The keys the picker lists on its screen are the ones the manual page lists, so that the two
// cannot drift apart (README points to the manual for them).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "picker/picker_view.h"

namespace {

std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(TINDRE_SOURCE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PickerKeysDocumented, TheManualListsEveryKeyTheScreenLists) {
  const std::string manual = sourceFile("tindre.1");
  ASSERT_FALSE(manual.empty());
  for (const tindre::picker::KeyHelp& line : tindre::picker::keyHelp()) {
    const std::string keys(line.keys);
    EXPECT_NE(manual.find(".B " + keys + "\n"), std::string::npos) << keys << " in tindre.1";
  }
}

}  // namespace
