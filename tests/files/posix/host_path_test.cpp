// Names the command line gives as host paths: used as they stand, never shaped or looked up; and
// the file system's part in a backup: a create that never takes an existing file, and removal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "files/file_channel.h"
#include "platform/posix/posix_file_system.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

using platform::FileFailure;

platform::FileName hostName(const std::string& path) {
  platform::FileName name;
  name.full = name.typed = path;
  name.hostPath = path;
  return name;
}

class HostPathTest : public testing::ScratchDirectory {
 protected:
  // What the file of that host name holds, read through the seam.
  std::string readThroughSeam(const std::string& path) {
    const auto opened = files.open(hostName(path), platform::AccessCode::ReadOnly);
    if (opened.failure) return "failed";
    std::string bytes(16, '\0');
    const auto moved = files.readAt(opened.value, 0, bytes);
    files.close(opened.value);
    return bytes.substr(0, moved.value);
  }

  platform::posix::PosixFileSystem files;
};

TEST_F(HostPathTest, AHostPathIsOpenedAsItStands) {
  // Each would be taken for something else if it were shaped: a separator, a code page 437
  // character, a letter case to fold, a name longer than 8.3, a name the shaping refuses.
  const std::vector<std::string> names{"back\\slash.rom", "caf\xC3\xA9.rom", "MiXeD.rom",
                                       "a very long host name.rom", "semi;colon+plus=.rom"};
  for (const std::string& name : names) writeFile(name, name);
  writeFile("mixed.rom", "the other case");
  for (const std::string& name : names) EXPECT_EQ(readThroughSeam(name), name.substr(0, 16));
  EXPECT_EQ(readThroughSeam("./MiXeD.rom"), "MiXeD.rom");
  EXPECT_EQ(readThroughSeam("MIXED.ROM"), "failed") << "no lookup without regard to case";
}

// The same rule for the editor's image as for a look at one: a directory, a pipe or a socket holds
// no image, whatever the access asked for; a character device may.
TEST_F(HostPathTest, OnlyAFileOrACharacterDeviceOpensAsAHostPath) {
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  writeFile("plain.rom", "x");
  const struct {
    std::string path;
    bool opens;
  } cases[] = {{"folder", false}, {"pipe", false}, {"plain.rom", true}, {"/dev/null", true}};
  for (const auto& c : cases) {
    for (const auto access : {platform::AccessCode::ReadOnly, platform::AccessCode::WriteOnly,
                              platform::AccessCode::ReadWrite}) {
      const auto opened = files.open(hostName(c.path), access);
      EXPECT_EQ(!opened.failure, c.opens) << c.path << " " << static_cast<int>(access);
      if (!opened.failure) files.close(opened.value);
    }
  }
}

TEST_F(HostPathTest, CreateNewNeverTakesAnExistingFile) {
  writeFile("old.bak", "kept");
  const auto refused = files.createNew(hostName("old.bak"));
  EXPECT_TRUE(refused.failure.has_value());
  EXPECT_EQ(readFile("old.bak"), "kept");

  const auto made = files.createNew(hostName("new.bak"));
  ASSERT_FALSE(made.failure);
  const std::string bytes = "copy";
  EXPECT_EQ(files.writeAt(made.value, 0, bytes).value, 4u);
  EXPECT_EQ(files.flushToMedium(made.value), std::nullopt);
  EXPECT_EQ(files.close(made.value), std::nullopt);
  EXPECT_EQ(readFile("new.bak"), "copy");

  EXPECT_EQ(files.remove(hostName("new.bak")), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.bak"));
  EXPECT_EQ(files.remove(hostName("new.bak")), FileFailure::FileNotFound);
}

// The channel asks the file system first whether a name stands for a host path; a file system
// that gives none (the default) leaves the name to the shaping.
TEST_F(HostPathTest, WithoutAHostPathTheChannelShapesTheName) {
  writeFile("IMAGE.BIN", "shaped");
  FileChannel channels(files);
  std::string text(6, ' ');
  EXPECT_EQ(testing::errorOf([&] {
              channels.open("image.binx", 1, FileChannel::noRecordLength,
                            FileChannel::byteAddressedMode);
              channels.readAt(1, 1, text);
            }),
            0);
  EXPECT_EQ(text, "shaped");
}

}  // namespace
}  // namespace tindre
