// File channels over real temporary files: open, positioned transfers, close, refusals.
#include "files/file_channel.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::inChild;

// Drives FileChannel over PosixFileSystem on real files in a scratch directory and compares three
// views: the error raised, the channel's block and the bytes on the host. The tests open a channel
// by number, transfer at positions that count from 1, and then look at what the block and the file
// have become. Tests that depend on permissions or resource limits run in a child process with
// channels of its own and send back a short text, so neither the limits nor the changed user
// touches the rest of the suite.
class FileChannelTest : public testing::ScratchDirectory {
 protected:
  void openOn(std::int16_t channel, std::string_view name, FileChannel& on) {
    on.open(name, channel, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  }
  void openOn(std::int16_t channel, std::string_view name) { openOn(channel, name, channels); }
  // Reads from channel 1 into blanks, so a zero in the result shows that the call replaced the
  // blank and did not merely leave it.
  std::string readAt(std::int32_t position, std::size_t length) {
    std::string text(length, ' ');
    channels.readAt(1, position, text);
    return text;
  }

  platform::posix::PosixFileSystem files;
  FileChannel channels{files};
};

TEST_F(FileChannelTest, AMissingNameIsCreatedEmptyAsTypedAndStays) {
  // The mask is fixed so that the mode checked below does not depend on the caller's: 0666 without
  // the bits of 027 is 0640.
  const mode_t previousMask = ::umask(027);
  openOn(1, "Image.bin");
  ::umask(previousMask);

  ASSERT_TRUE(fs::exists(dir / "Image.bin"));
  EXPECT_EQ(entryCount(), 1u);
  EXPECT_EQ(fs::file_size(dir / "Image.bin"), 0u);
  EXPECT_EQ(fs::status(dir / "Image.bin").permissions(), fs::perms(0640));
  const ChannelBlock* block = channels.block(1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->channel, 1);
  // The block holds the full name in upper case, while the file on disk keeps the case that was
  // typed.
  EXPECT_EQ(block->name, fullDirectory() + "IMAGE.BIN");
  EXPECT_EQ(block->mode, 0x20);
  EXPECT_EQ(block->recordLength, 1);
  EXPECT_EQ(block->currentPosition, 0);
  EXPECT_FALSE(block->endReached);
  EXPECT_FALSE(block->isDevice);

  // A read far past the end must not lengthen the file: the one-byte write at position 10 that
  // follows leaves it exactly 10 bytes long, nine of them zeros.
  EXPECT_EQ(readAt(44358, 3), std::string(3, '\0'));
  channels.writeAt(1, 10, "x");
  EXPECT_EQ(fs::file_size(dir / "Image.bin"), 10u);
  channels.closeAll();
  EXPECT_EQ(channels.block(1), nullptr);
  EXPECT_EQ(readFile("Image.bin"), std::string(9, '\0') + "x");
}

TEST_F(FileChannelTest, OpeningAnExistingFileChangesNothing) {
  std::string content;
  // All 256 byte values are present, so a translation of line ends or of an end-of-file character
  // would show in the comparison.
  for (int code = 0; code < 256; ++code) content += static_cast<char>(code);
  writeFile("image.rom", content);
  openOn(1, "IMAGE.ROM");
  openOn(2, "image.rom");  // the same file may be open on several channels
  channels.closeAll();
  EXPECT_EQ(readFile("image.rom"), content);
  EXPECT_EQ(entryCount(), 1u);
}

TEST_F(FileChannelTest, TheRecordLengthIsOneWhateverWasGiven) {
  channels.open("x.bin", 3, 128, FileChannel::byteAddressedMode);
  EXPECT_EQ(channels.block(3)->recordLength, 1);
}

TEST_F(FileChannelTest, ReadsThatMeetTheEndGiveCodeZeroAndSetTheEndFlag) {
  writeFile("rom.bin", "abc");
  openOn(1, "rom.bin");
  // The reference is kept across the calls below, so the block must stay in place and be updated
  // there while the channel is open.
  const ChannelBlock& block = *channels.block(1);

  EXPECT_EQ(readAt(3, 2), std::string("c\0", 2));
  EXPECT_TRUE(block.endReached);
  // The position becomes the start less one plus the bytes really moved: 3 - 1 + 1 = 3 here, and
  // 50 - 1 + 0 = 49 for the read wholly past the end.
  EXPECT_EQ(block.currentPosition, 3);

  EXPECT_EQ(readAt(50, 4), std::string(4, '\0'));  // blanks replaced, not kept
  EXPECT_TRUE(block.endReached);
  EXPECT_EQ(block.currentPosition, 49);

  std::string empty;
  channels.readAt(1, 7, empty);
  channels.writeAt(1, 7, empty);
  EXPECT_EQ(block.currentPosition, 49) << "an empty text positions nothing";
  EXPECT_TRUE(block.endReached);

  EXPECT_EQ(readAt(1, 1), "a");
  EXPECT_FALSE(block.endReached);
  EXPECT_EQ(block.currentPosition, 1);
}

TEST_F(FileChannelTest, WritesLengthenButNeverShortenTheFile) {
  writeFile("rom.bin", "abc");
  openOn(1, "rom.bin");
  (void)readAt(9, 1);
  channels.writeAt(1, 6, "XY");
  // The read at 9 set the end flag and this write clears it. Two bytes from position 6 leave the
  // position at 5 + 2 = 7.
  EXPECT_FALSE(channels.block(1)->endReached);
  EXPECT_EQ(channels.block(1)->currentPosition, 7);
  channels.writeAt(1, 1, "Z");
  EXPECT_EQ(readFile("rom.bin"), std::string("Zbc\0\0XY", 7));
}

TEST_F(FileChannelTest, PositionsBelowOneRaise63BeforeTheChannelIsLookedAt) {
  openOn(1, "rom.bin");
  for (std::int32_t position : {0, -1, INT32_MIN}) {
    // One channel is open, one is closed and one is out of range, yet all give 63. The position is
    // therefore checked first, and even for an empty text.
    for (std::int16_t channel : {1, 2, 256}) {
      for (std::string text : {"", "ab"}) {
        EXPECT_EQ(errorOf([&] { channels.readAt(channel, position, text); }), 63)
            << position << " on " << channel;
        EXPECT_EQ(errorOf([&] { channels.writeAt(channel, position, text); }), 63)
            << position << " on " << channel;
      }
    }
  }
  EXPECT_EQ(fs::file_size(dir / "rom.bin"), 0u);
}

TEST_F(FileChannelTest, ChannelsThatAreNotOpenRaise52) {
  openOn(1, "rom.bin");
  std::string text = " ";
  // 257 has the same low byte as the open channel 1, so a number cut to eight bits would wrongly
  // reach that channel.
  for (std::int16_t channel : {2, 256, 257, 0, -1}) {
    EXPECT_EQ(errorOf([&] { channels.readAt(channel, 1, text); }), 52) << channel;
    EXPECT_EQ(errorOf([&] { channels.writeAt(channel, 1, text); }), 52) << channel;
    EXPECT_EQ(errorOf([&] { channels.close(channel); }), 52) << channel;
  }
  channels.close(1);
  EXPECT_EQ(errorOf([&] { channels.readAt(1, 1, text); }), 52);
}

// One row of the refusal table. A record length of -1 gets past the length check with an ordinary
// file name, where 0 and -2 raise 5.
struct Refusal {
  std::string name;
  std::int16_t channel;
  std::int16_t recordLength;
  std::uint16_t error;
};

// Rows with two faults fix the order of the checks. "abcdefghi.txt" on channel 0 gives 64, the
// name's error, while "lpt1:" on channel 0 gives 52, the channel's. Reordering the steps in open
// changes which error such a row raises.
TEST_F(FileChannelTest, OpenRefusalsRaiseTheirErrorsInStepOrderAndOpenNothing) {
  writeFile("rom.bin", "abc");
  fs::create_directory(dir / "sub");
  const Refusal refusals[] = {
      {"", 1, -1, 52},
      {"", 0, -1, 52},
      {"lpt1:", 1, -1, 54},
      {"kybd:", 1, -1, 54},
      {"Scrn:", 1, -1, 54},
      {"cons:x", 1, -1, 54},
      {"COM2:9600,N,8", 1, -1, 54},
      {"pipe:", 1, -1, 68},
      {"lpt1:", 0, -1, 52},          // the channel is checked before the device
      {"lpt1:", 1, 0, 5},            // and so is the record length
      {"pipe:", -1, -1, 5},          // -1 with a device name
      {"abcdefghi.txt", 0, -1, 64},  // the name is shaped before the channel is checked
      {"im?ge.bin", 1, -1, 64},
      {"dir\\*.bin", 1, -1, 64},
      {"a:image.bin", 1, -1, 68},
      {"a:\\image.bin", 1, -1, 68},
      {"image.bin", 0, -1, 52},
      {"image.bin", 256, -1, 52},
      {"image.bin", -1, -1, 52},
      {"image.bin", -300, -1, 52},
      {"image.bin", 1, 0, 5},
      {"image.bin", 1, -2, 5},
      {"missing\\image.bin", 1, -1, 76},
      {"rom.bin\\image.bin", 1, -1, 76},
      {"sub", 1, -1, 75},  // a directory opens under no access code
      {"sub\\", 1, -1, 75},
      {"c:", 1, -1, 75},
  };
  for (const Refusal& refusal : refusals) {
    EXPECT_EQ(errorOf([&] {
                channels.open(refusal.name, refusal.channel, refusal.recordLength,
                              FileChannel::byteAddressedMode);
              }),
              refusal.error)
        << refusal.name << " on " << refusal.channel;
    // The lookup is also made with numbers such as 256 and -300, and must give null for them too.
    EXPECT_EQ(channels.block(refusal.channel), nullptr) << refusal.name;
  }
  EXPECT_EQ(entryCount(), 2u) << "a refused open created something";
  EXPECT_EQ(readFile("rom.bin"), "abc");
}

TEST_F(FileChannelTest, AnOpenChannelRaises55AndStaysAsItWas) {
  openOn(1, "rom.bin");
  EXPECT_EQ(errorOf([&] { openOn(1, "other.bin"); }), 55);
  // On a free channel "pipe:" raises 68, so getting 55 here shows that the taken channel is
  // noticed first.
  EXPECT_EQ(errorOf([&] { openOn(1, "pipe:"); }), 55);
  EXPECT_FALSE(fs::exists(dir / "other.bin"));
  ASSERT_NE(channels.block(1), nullptr);
  EXPECT_EQ(channels.block(1)->name, fullDirectory() + "ROM.BIN");
}

TEST_F(FileChannelTest, DeviceNamesWithoutTheirColonAreFileNames) {
  openOn(1, "lpt1");
  // Nine characters without a dot are split after the eighth, giving "abcdefgh.i". With a dot
  // already in the name, as in "abcdefghi.txt", the same length is refused with 64.
  openOn(2, "abcdefghi");
  EXPECT_TRUE(fs::exists(dir / "lpt1"));
  EXPECT_TRUE(fs::exists(dir / "abcdefgh.i"));
  EXPECT_EQ(channels.block(2)->name, fullDirectory() + "ABCDEFGH.I");
  EXPECT_EQ(entryCount(), 2u);
}

TEST_F(FileChannelTest, AReadOnlyFileOpensReadsAndRefusesTheFirstWrite) {
  if (const auto why = whyNoUnprivilegedChild()) GTEST_SKIP() << *why;
  writeFile("locked.bin", "xyz");
  fs::permissions(dir / "locked.bin", fs::perms(0444));
  const std::string report = inChild(true, [this] {
    platform::posix::PosixFileSystem childFiles;
    FileChannel childChannels{childFiles};
    openOn(1, "locked.bin", childChannels);
    std::string text = " ";
    childChannels.readAt(1, 2, text);
    // The open succeeds although the file cannot be written, so the refusal comes only here, and
    // it leaves the channel open.
    const auto refused = errorOf([&] { childChannels.writeAt(1, 1, "Q"); });
    return text + " " + std::to_string(refused) + " " +
           (childChannels.block(1) ? "open" : "closed");
  });
  EXPECT_EQ(report, "y 75 open");
  EXPECT_EQ(readFile("locked.bin"), "xyz");
}

// One permission case. Without a file, fileMode is not used and only the directory's mode decides.
struct Permission {
  std::string label;
  bool withFile;
  fs::perms fileMode;
  fs::perms directoryMode;
  std::string report;
};

// Each refusal that the host's permissions make, seen by a user that they bind.
TEST_F(FileChannelTest, PermissionsGoDownTheAccessCodes) {
  if (const auto why = whyNoUnprivilegedChild()) GTEST_SKIP() << *why;
  const Permission cases[] = {
      {"write-only file", true, fs::perms(0222), fs::perms(0755), "open, read 75, write 0"},
      {"no access at all", true, fs::perms(0000), fs::perms(0755), "raised 75"},
      {"missing file in a read-only directory", false, {}, fs::perms(0555), "raised 75"},
  };
  for (const Permission& c : cases) {
    const fs::path sub = dir / "sub";
    fs::create_directory(sub);
    if (c.withFile) {
      std::ofstream(sub / "f.bin") << "abc";
      fs::permissions(sub / "f.bin", c.fileMode);
    }
    // The directory's mode is set after the file is made, because a mode such as 0555 would keep
    // an ordinary user from creating it.
    fs::permissions(sub, c.directoryMode);
    const std::string report = inChild(true, [this] {
      platform::posix::PosixFileSystem childFiles;
      FileChannel childChannels{childFiles};
      openOn(1, "sub\\f.bin", childChannels);
      std::string text = " ";
      const auto read = errorOf([&] { childChannels.readAt(1, 1, text); });
      const auto write = errorOf([&] { childChannels.writeAt(1, 1, "Q"); });
      return "open, read " + std::to_string(read) + ", write " + std::to_string(write);
    });
    EXPECT_EQ(report, c.report) << c.label;
    EXPECT_EQ(fs::exists(sub / "f.bin"), c.withFile) << c.label;
    // Write permission is given back first, since an ordinary user cannot remove entries from a
    // read-only directory.
    fs::permissions(sub, fs::perms(0755));
    fs::remove_all(sub);
  }
}

TEST_F(FileChannelTest, AFullDiskRaises61FreesTheChannelAndKeepsWhatWasWritten) {
  const std::string report = inChild(false, [this] {
    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with an error that the channel can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
    platform::posix::PosixFileSystem childFiles;
    FileChannel childChannels{childFiles};
    openOn(1, "full.bin", childChannels);
    childChannels.writeAt(1, 1, "abc");
    // Position 10 is offset 9, so only 7 of the 10 bytes fit below the limit of 16. They stay in
    // the file, and the failure frees the channel.
    std::string report =
        std::to_string(errorOf([&] { childChannels.writeAt(1, 10, "0123456789"); }));
    report += childChannels.block(1) ? " open" : " freed";
    openOn(1, "full.bin", childChannels);  // the number is free again
    // Position 17 is offset 16, exactly at the limit, so not even one byte fits.
    report += " " + std::to_string(errorOf([&] { childChannels.writeAt(1, 17, "z"); }));
    report += childChannels.block(1) ? " open" : " freed";
    return report;
  });
  EXPECT_EQ(report, "61 freed 61 freed");
  // The literal is split because "\0" followed directly by "01" would be read as a single octal
  // escape. The parts add up to 3 + 6 + 7 = 16 bytes.
  EXPECT_EQ(readFile("full.bin"), std::string("abc\0\0\0\0\0\0"
                                              "0123456",
                                              16));
}

TEST_F(FileChannelTest, ThePositionMayNotPass2To31Minus1) {
  if (const auto why = testing::whyFilesCannotGrowTo(std::uintmax_t{1} << 31)) GTEST_SKIP() << *why;
  openOn(1, "huge.bin");
  channels.writeAt(1, INT32_MAX - 1, "PQ");  // ends at offset 2^31 - 1: still valid
  EXPECT_EQ(channels.block(1)->currentPosition, INT32_MAX);
  // R lands on position 2^31 - 1, over the Q, and S on the one after it. The end is then offset
  // 2^31, one too far, so 63 is raised with both bytes already in the file.
  EXPECT_EQ(errorOf([&] { channels.writeAt(1, INT32_MAX, "RS"); }), 63);
  std::string text(3, ' ');
  EXPECT_EQ(errorOf([&] { channels.readAt(1, INT32_MAX - 1, text); }), 63);
  EXPECT_EQ(text, "PRS") << "the bytes are moved before the position check";
  // Unlike a full disk, this error leaves the channel open.
  ASSERT_NE(channels.block(1), nullptr);
  EXPECT_EQ(fs::file_size(dir / "huge.bin"), std::uintmax_t{1} << 31);
}

}  // namespace
}  // namespace tindre
