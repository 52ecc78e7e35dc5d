// Opening a host path for reading only: what a look at an image may do, and what it never does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "files/file_channel.h"
#include "platform/posix/posix_file_system.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::inChild;

// Opens host files through the read-only route of a real FileChannel over PosixFileSystem and
// checks what reaches the caller and the disk. Each test makes its files in a scratch directory,
// opens a channel by number, then looks at the bytes read, the channel's block or the error
// raised. Refused opens must leave both the channel table and the directory as they were.
class FileChannelReadingTest : public testing::ScratchDirectory {
 protected:
  platform::posix::PosixFileSystem files;
  FileChannel channels{files};
};

TEST_F(FileChannelReadingTest, ReadsTheHostPathAsItStandsPastEightThreeAndCase) {
  // A long mixed-case name with two dots, which the typed-name shaping could not reach.
  fs::create_directory(dir / "Long Folder");
  writeFile("Long Folder/My.Image.Version2.rom", "abcdef");
  channels.openForReading("Long Folder/My.Image.Version2.rom", 1);
  std::string text(4, ' ');
  // Positions count from 1 and the text's length sets how much is read: position 3 of "abcdef"
  // with four blanks gives "cdef".
  channels.readAt(1, 3, text);
  EXPECT_EQ(text, "cdef");
  // Past the end the read gives zeros and says so.
  channels.readAt(1, 5, text);
  // The explicit length 4 keeps the two zeros in the expected string, since a plain literal would
  // end at the first one.
  EXPECT_EQ(text, std::string("ef\0\0", 4));
  EXPECT_TRUE(channels.block(1)->endReached);
  channels.close(1);
}

TEST_F(FileChannelReadingTest, RefusalsCreateNothing) {
  fs::create_directory(dir / "folder");
  writeFile("plain", "x");
  const struct {
    const char* path;
    std::uint16_t error;
  } cases[] = {
      {"missing.rom", error::FileNotFound},
      {"folder/missing.rom", error::FileNotFound},
      {"nowhere/missing.rom", error::FileNotFound},
      {"plain/below", error::PathNotFound},  // a file used as a directory
      {"folder", error::PathFileAccessError},
      {"", error::BadFileNameOrNumber},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf([&] { channels.openForReading(c.path, 1); }), c.error) << c.path;
    EXPECT_EQ(channels.block(1), nullptr) << c.path;
  }
  // The two entries are "folder" and "plain" from the setup, so a third would mean that a refused
  // open had made a file.
  EXPECT_EQ(entryCount(), 2u);
  EXPECT_FALSE(fs::exists(dir / "folder/missing.rom"));
}

TEST_F(FileChannelReadingTest, TheChannelCannotWrite) {
  writeFile("image.rom", "abcd");
  channels.openForReading("image.rom", 1);
  EXPECT_NE(errorOf([&] { channels.writeAt(1, 1, "Z"); }), 0);
  EXPECT_EQ(readFile("image.rom"), "abcd");
}

TEST_F(FileChannelReadingTest, AnUnreadableFileIsPermissionDenied) {
  writeFile("secret.rom", "abcd");
  fs::permissions(dir / "secret.rom", fs::perms::owner_write);
  // The open runs in an unprivileged child because root can read a file whatever its permission
  // bits say.
  const std::string report = inChild(true, [this] {
    channels.openForReading("secret.rom", 1);
    return std::string("opened");
  });
  EXPECT_EQ(report, "raised " + std::to_string(error::PermissionDenied));
}

TEST_F(FileChannelReadingTest, ATakenChannelIsRefused) {
  writeFile("image.rom", "abcd");
  channels.openForReading("image.rom", 1);
  EXPECT_EQ(errorOf([&] { channels.openForReading("image.rom", 1); }), error::FileAlreadyOpen);
  // With channel 1 still taken, 0 and 256 are refused as numbers, not as open channels.
  EXPECT_EQ(errorOf([&] { channels.openForReading("image.rom", 0); }), error::BadFileNameOrNumber);
  EXPECT_EQ(errorOf([&] { channels.openForReading("image.rom", 256); }),
            error::BadFileNameOrNumber);
}

}  // namespace
}  // namespace tindre
