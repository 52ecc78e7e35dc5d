// Names the command line gives as host paths: used as they stand, never shaped or looked up, and
// reached through the channel's alias; and the host's part in a backup: a create that never takes
// an existing file, and removal.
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

// What a channel opened by a name holds, its first 6 bytes; or the error the open raised.
std::string openedThrough(FileChannel& channels, const std::string& name) {
  std::string text(6, ' ');
  const std::uint16_t raised = testing::errorOf([&] {
    channels.open(name, 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
    channels.readAt(1, 1, text);
  });
  if (raised != 0) return "error " + std::to_string(raised);
  channels.close(1);
  return text;
}

// The command line's FILE reaches the channel as an alias: the typed name equal to it opens the
// host path as it stands, once; any other name, and the same name again, is shaped as before.
TEST_F(HostPathTest, TheAliasReachesItsHostPathOnceAndOtherNamesAreShaped) {
  writeFile("My Long Image.rom", "long..");
  writeFile("IMAGE.BIN", "shaped");
  writeFile("OTHER.BIN", "other.");
  FileChannel channels(files);
  EXPECT_EQ(openedThrough(channels, "image.bin"), "shaped") << "no alias yet";
  channels.setAlias("image.bin", "My Long Image.rom");
  EXPECT_EQ(openedThrough(channels, "other.bin"), "other.") << "another name";
  EXPECT_EQ(openedThrough(channels, "Image.bin"), "shaped") << "only the name exactly as typed";
  EXPECT_EQ(openedThrough(channels, "image.bin"), "long..");
  EXPECT_EQ(openedThrough(channels, "image.bin"), "shaped") << "shaped the second time";
}

// The summary names the file as the user named it: the typed name, or FILE for its alias.
TEST_F(HostPathTest, TheBlockKeepsTheNameAsTheUserGaveIt) {
  writeFile("IMAGE.BIN", "shaped");
  writeFile("image one.rom", "host..");
  FileChannel channels(files);
  channels.setAlias("\"quoted\"", "image one.rom");
  channels.open("image.bin", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  channels.open("\"quoted\"", 2, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  EXPECT_EQ(channels.block(1)->givenName, "image.bin");
  EXPECT_EQ(channels.block(2)->givenName, "image one.rom");
}

// FILE was there when the command line was read; gone by the open, it is not made again, empty.
TEST_F(HostPathTest, TheAliasNeverCreatesItsFile) {
  FileChannel channels(files);
  channels.setAlias("gone.rom", "gone.rom");
  EXPECT_EQ(openedThrough(channels, "gone.rom"), "error " + std::to_string(error::FileNotFound));
  EXPECT_FALSE(std::filesystem::exists(dir / "gone.rom"));
  EXPECT_EQ(openedThrough(channels, "gone.rom"), std::string(6, '\0')) << "a typed name is created";
}

}  // namespace
}  // namespace tindre
