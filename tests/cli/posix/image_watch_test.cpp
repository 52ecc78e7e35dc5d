// The watch over the editor's image: which file the summary names, over real files.
#include "cli/image_watch.h"

#include <gtest/gtest.h>

#include <string>

#include "files/file_channel.h"
#include "platform/posix/posix_file_system.h"
#include "support/scratch_directory.h"

namespace tindre::cli {
namespace {

class ImageWatchTest : public testing::ScratchDirectory {
 protected:
  std::string opened(ImageWatch& watch, const std::string& name) {
    FileChannel channels(watch);
    channels.open(name, 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
    std::string text(4, ' ');
    channels.readAt(1, 1, text);
    return text;
  }

  platform::posix::PosixFileSystem host;
};

TEST_F(ImageWatchTest, TheCommandLinesFileIsReachedByItsTypedLineAndNamedAsGiven) {
  writeFile("My Long Image.rom", "long");
  ImageWatch watch(host, {"My Long Image.rom", "My Long Image.rom", false});
  EXPECT_EQ(opened(watch, "My Long Image.rom"), "long");
  EXPECT_EQ(watch.account().fileName, "My Long Image.rom");
}

// When the user typed another name in place of the command line's, that file is the image, and
// the summary must not put the command line's name on its bytes.
TEST_F(ImageWatchTest, ANameTypedInsteadIsTheImageAndIsNamedAsTyped) {
  writeFile("My Long Image.rom", "long");
  writeFile("OTHER.ROM", "othr");
  ImageWatch watch(host, {"My Long Image.rom", "My Long Image.rom", false});
  EXPECT_EQ(opened(watch, "other.rom"), "othr");
  EXPECT_EQ(watch.account().fileName, "other.rom");
}

}  // namespace
}  // namespace tindre::cli
