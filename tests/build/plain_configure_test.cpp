// The tool must build where GoogleTest and libvterm are missing: a plain configure of the source
// tree, with those packages made unfindable, must succeed and leave the tests out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PlainConfigureTest, TheToolConfiguresWithoutTheTestPackages) {
  std::string pattern = (fs::temp_directory_path() / "tindre-configure-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path scratch = pattern;
  const fs::path log = scratch / "log";
  const std::string command = "cmake -S '" + std::string(TINDRE_SOURCE_DIR) + "' -B '" +
                              (scratch / "b").string() +
                              "' -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"
                              " -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON >'" +
                              log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = slurp(log);
  const std::string cache = slurp(scratch / "b" / "CMakeCache.txt");
  fs::remove_all(scratch);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(cache.find("TINDRE_TESTS:BOOL=OFF"), std::string::npos) << "tests off unless asked";
}

}  // namespace
