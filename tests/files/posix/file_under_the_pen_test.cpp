// The image while it is being written, on the host's own files: another program replacing or
// removing it, a second writer on the record, a read-only file on a read-only medium.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "files/file_channel.h"
#include "palette/palette_table.h"
#include "platform/posix/posix_file_system.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::inChild;

constexpr std::int16_t creature = 2;

class FileUnderThePenTest : public testing::ScratchDirectory {
 protected:
  void openOn(FileChannel& channels, std::int16_t channel, std::string_view name) {
    channels.open(name, channel, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  }

  platform::posix::PosixFileSystem files;
  FileChannel channels{files};
};

struct Meanwhile {
  std::string label;
  std::function<void()> otherProgram;
  std::uint16_t error;
};

// What another program can do to the file between two writes, and whether the next write goes on.
TEST_F(FileUnderThePenTest, AWriteToAFileThatItsNameNoLongerReachesIsRefused) {
  const Meanwhile cases[] = {
      // An editor's atomic save: a new file renamed over the old name.
      {"replaced", [] { ::rename("sub/copy.rom", "sub/image.rom"); }, 75},
      {"removed", [] { ::unlink("sub/image.rom"); }, 75},
      {"its directory renamed", [] { ::rename("sub", "moved"); }, 75},
      {"renamed away and back",
       [] { ::rename("sub/image.rom", "away.rom") == 0 && ::rename("away.rom", "sub/image.rom"); },
       0},
      {"written by another as it stands",
       [] {
         std::FILE* f = std::fopen("sub/image.rom", "r+b");
         std::fputc('z', f);
         std::fclose(f);
       },
       0},
  };
  for (const Meanwhile& c : cases) {
    fs::remove_all("sub");
    fs::remove_all("moved");
    fs::create_directory("sub");
    writeFile("sub/image.rom", "abcdefgh");
    writeFile("sub/copy.rom", "ABCDEFGH");
    FileChannel mine{files};
    openOn(mine, 1, "sub\\image.rom");
    mine.writeAt(1, 1, "1");  // the first write goes where the name leads
    c.otherProgram();
    EXPECT_EQ(errorOf([&] { mine.writeAt(1, 2, "2"); }), c.error) << c.label;
    EXPECT_NE(mine.block(1), nullptr) << c.label << ": the channel stays open";
    mine.closeAll();
    if (c.label == "replaced") {
      EXPECT_EQ(readFile("sub/image.rom"), "ABCDEFGH");
    }
  }
  EXPECT_EQ(readFile("sub/image.rom"), "z2cdefgh");
}

TEST_F(FileUnderThePenTest, TheNameGivenAsAHostPathIsCheckedAsATypedOneIs) {
  writeFile("image.rom", "abcdefgh");
  writeFile("copy.rom", "ABCDEFGH");
  platform::FileName name;
  name.full = name.typed = name.hostPath = (dir / "image.rom").string();
  const auto opened = files.open(name, platform::AccessCode::ReadWrite);
  ASSERT_FALSE(opened.failure);
  ASSERT_EQ(::rename("copy.rom", "image.rom"), 0);
  const char byte = 'x';
  EXPECT_EQ(files.writeAt(opened.value, 0, {&byte, 1}).failure, platform::FileFailure::Replaced);
  files.close(opened.value);
  EXPECT_EQ(readFile("image.rom"), "ABCDEFGH");
}

// The record as one writer reads it, then what a second one on the same image meets.
TEST_F(FileUnderThePenTest, ASecondWriterOfTheRecordIsRefusedAtItsReadAndWritesNothing) {
  writeFile("image.rom", std::string(64 * 1024, '\xEE'));
  openOn(channels, 1, "image.rom");
  PaletteTable(channels, 1).readRecord(creature);

  // Another process: another tindre, or --set.
  const std::string other = inChild(false, [this] {
    platform::posix::PosixFileSystem theirFiles;
    FileChannel theirs{theirFiles};
    openOn(theirs, 1, "image.rom");
    std::string report = std::to_string(errorOf([&] { PaletteTable(theirs, 1).readRecord(3); }));
    report += " " + std::to_string(errorOf([&] { PaletteTable(theirs, 1).readRecord(creature); }));
    return report;
  });
  EXPECT_EQ(other, "0 70") << "another creature's record is free; this one is held";

  // A second channel of this process is refused too: the lock is the handle's, not the process's.
  openOn(channels, 2, "image.rom");
  EXPECT_EQ(errorOf([&] { PaletteTable(channels, 2).readRecord(creature); }), 70);

  // A reader only (--show) is not held up.
  FileChannel reader{files};
  reader.openForReading((dir / "image.rom").string(), 1);
  EXPECT_EQ(errorOf([&] { PaletteTable(reader, 1).readRecord(creature); }), 0);

  channels.close(1);  // the end: the record is free again
  EXPECT_EQ(errorOf([&] { PaletteTable(channels, 2).readRecord(creature); }), 0);
  EXPECT_EQ(readFile("image.rom"), std::string(64 * 1024, '\xEE'));
}

TEST_F(FileUnderThePenTest, AReadOnlyFileIsRefusedByItsHandleOnEitherMedium) {
  if (const auto why = whyNoUnprivilegedChild()) GTEST_SKIP() << *why;
  fs::create_directory(dir / "ro");
  fs::create_directory(dir / "rw");
  const std::string report = inChild(false, [this] {
    const std::string mount = (dir / "ro").string();
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", mount.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      return std::string("skip: no mount namespace here");
    }
    for (const char* name : {"ro/locked.rom", "rw/locked.rom", "ro/open.rom"}) {
      writeFile(name, "abcd");
      fs::permissions(dir / name,
                      fs::perms(std::string_view(name).ends_with("locked.rom") ? 0444 : 0666));
    }
    if (::mount("none", mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return std::string("skip: no read-only remount here");
    }
    if (!testing::leaveRoot()) return std::string("skip: could not drop root");
    std::string report;
    for (const char* name : {"ro\\locked.rom", "rw\\locked.rom", "ro\\open.rom"}) {
      FileChannel mine{files};
      openOn(mine, 1, name);
      report += std::to_string(errorOf([&] { mine.writeAt(1, 1, "x"); })) + " ";
    }
    return report;
  });
  if (report.starts_with("skip")) GTEST_SKIP() << report;
  // A file its permissions keep from being written: 75 on both media. One that only its medium
  // keeps from being written: 70, as a write-protected medium is.
  EXPECT_EQ(report, "75 75 70 ");
}

}  // namespace
}  // namespace tindre
