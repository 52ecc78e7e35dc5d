// The POSIX file system on real directories: lookup by spelling, creation, failure kinds.
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_channel.h"
#include "support/forwarding_file_system.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

namespace fs = std::filesystem;
using platform::FileName;
using platform::FileResult;
using platform::Transfer;
using testing::errorOf;

// A host path in the spelling a user types for it: "\tmp\x".
std::string typedPath(const fs::path& path) {
  // Only the separator changes and letter case stays, so "/dev/pts/3" becomes "\dev\pts\3"; the
  // lookup has to find the lower-case entries again from that.
  std::string text;
  for (char c : path.string()) text += c == '/' ? '\\' : c;
  return text;
}

class HostNamesTest : public testing::ScratchDirectory {
 protected:
  // The name goes through shaping and lookup here, unlike a host path. A name that is not found is
  // created, which several tests use as their sign of where a lookup ended.
  void openOn(std::int16_t channel, std::string_view name) {
    channels.open(name, channel, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  }
  // What the file opened under the name holds, up to its first code 0.
  std::string contentOf(std::string_view name) {
    // Channel 1 has to be free on entry and is free again on return. The 64 characters asked for
    // exceed what the tests write; the part past the file's end comes back as code 0 and is cut
    // off. A file newly created by a missed lookup therefore reads as "", which no expected
    // content equals.
    openOn(1, name);
    std::string text(64, ' ');
    channels.readAt(1, 1, text);
    channels.close(1);
    return text.substr(0, text.find('\0'));
  }

  // Declared before the channels built on it: members are initialised in this order and destroyed
  // in reverse, so the file system outlives its user.
  platform::posix::PosixFileSystem files;
  FileChannel channels{files};
};

// The directory entries to make, the name typed, and the entry expected. A file's content is its
// own name, so what is read tells which entry was opened.
struct Lookup {
  std::vector<std::string> entries;
  std::string typed;
  std::string found;
};

TEST_F(HostNamesTest, AComponentIsFoundWhateverTheCaseOfItsLetters) {
  // In the third row neither the typed nor the shaped spelling exists, so byte order decides: 'I'
  // (0x49) sorts before 'i' (0x69), which puts "ImAge.BIN" first. In the last two rows the typed
  // name has no dot, yet it matches an entry with one after the eighth character.
  const Lookup lookups[] = {
      {{"image.bin", "IMAGE.BIN", "Image.bin"}, "image.bin", "image.bin"},  // as typed first
      {{"IMAGE.BIN", "Image.bin"}, "image.bin", "IMAGE.BIN"},               // then as shaped
      {{"imagE.Bin", "iMAGE.bin", "ImAge.BIN"}, "image.bin", "ImAge.BIN"},  // then by byte order
      {{"Image.bin"}, "IMAGE.BIN", "Image.bin"},
      {{"LongFile.Name"}, "longfilename", "LongFile.Name"},
      {{"LONGFILE.NAME", "LongFile.Name"}, "LongFileName", "LongFile.Name"},
  };
  int row = 0;
  for (const Lookup& lookup : lookups) {
    // A directory of its own for each row keeps the entries of one row from answering the lookup
    // of another.
    const std::string sub = "row" + std::to_string(row++);
    fs::create_directory(dir / sub);
    for (const std::string& entry : lookup.entries) writeFile(sub + "/" + entry, entry);
    // The directory is typed in another case too.
    EXPECT_EQ(contentOf("ROW" + sub.substr(3) + "\\" + lookup.typed), lookup.found) << lookup.typed;
    // The count must equal the entries written: a lookup that missed would create a file and raise
    // it by one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / sub), {}),
              static_cast<std::ptrdiff_t>(lookup.entries.size()))
        << "something was created for " << lookup.typed;
  }
}

TEST_F(HostNamesTest, TheWorkingDirectoryIsUsedAsItStands) {
  fs::create_directory(dir / "Dir");
  fs::create_directory(dir / "dir");
  fs::current_path(dir / "dir");  // a lookup of DIR would find "Dir" first
  openOn(1, "x.bin");
  // The new file shows which directory was used. Had the current directory's name been looked up
  // again, x.bin would be in "Dir" and both checks would fail.
  EXPECT_TRUE(fs::exists(dir / "dir" / "x.bin"));
  EXPECT_TRUE(fs::is_empty(dir / "Dir"));

  fs::current_path(dir / "Dir");
  openOn(2, "..\\Up.bin");  // what is left of it after ".." is used as it stands, too
  EXPECT_TRUE(fs::exists(dir / "Up.bin"));
}

TEST_F(HostNamesTest, CodesFrom128AreCodePage437CharactersInUtf8) {
  // 0x82 is e-acute in code page 437, which UTF-8 writes as C3 A9.
  openOn(1, "caf\x82.bin");
  EXPECT_TRUE(fs::exists(dir / "caf\xC3\xA9.bin"));
  // Without the dropped character this is the first file's name in another letter case, so the
  // lookup finds that file and the directory still has one entry.
  openOn(2, "CAF\x82.BIN\xE1");  // the extension's 4th character is dropped
  EXPECT_EQ(entryCount(), 1u);
  // 0xE1 is the sharp s (C3 9F) and 0xB0 the light shade block (E2 96 91): one code becomes two or
  // three bytes on the host.
  openOn(3, "\xE1\xB0");
  EXPECT_TRUE(fs::exists(dir / "\xC3\x9F\xE2\x96\x91"));
}

TEST_F(HostNamesTest, ANameFromTheRootNamesTheSameFile) {
  // Shaping cuts a component to 8.3, so a longer directory name on the way to the scratch
  // directory could not be typed in full. Whether this test runs depends on where the host puts
  // that directory.
  for (const auto& component : dir.relative_path()) {
    if (component.string().size() > 8 || component.string().find('.') != std::string::npos) {
      GTEST_SKIP() << "the scratch directory has no 8-character spelling";
    }
  }
  writeFile("abs.bin", "root");
  EXPECT_EQ(contentOf(typedPath(dir / "ABS.BIN")), "root");
  EXPECT_EQ(contentOf("c:" + dir.string() + "/abs.bin"), "root");
  EXPECT_EQ(entryCount(), 1u);
}

// Reads what the other end of a pseudo-terminal has been sent.
std::string pending(int fd) {
  // The wait ends after 2000 ms, so missing output gives "" and a failed check instead of a test
  // that hangs.
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, 2000) != 1) return "";
  char buffer[64];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
}

TEST_F(HostNamesTest, CharacterDevicesAreMarkedAndTransferWhereTheyStand) {
  openOn(1, "\\DEV\\NULL");
  ASSERT_TRUE(channels.block(1)->isDevice);
  std::string text = "ab";
  // Position 1000 means nothing to a device. /dev/null reports its end at once, so the text is
  // filled with code 0 and the channel is marked as at its end.
  channels.readAt(1, 1000, text);
  EXPECT_EQ(text, std::string(2, '\0'));
  EXPECT_TRUE(channels.block(1)->endReached);

  openOn(2, "\\dev\\full");
  // /dev/full refuses writes for lack of space. The failed write also closes the channel, which is
  // why its block is gone afterwards.
  EXPECT_EQ(errorOf([&] { channels.writeAt(2, 1, "x"); }), 57);
  EXPECT_EQ(channels.block(2), nullptr);

  // A terminal refuses positioned transfers: only unpositioned ones reach it.
  int master = -1;
  int slave = -1;
  std::array<char, 128> slaveName{};
  ASSERT_EQ(::openpty(&master, &slave, slaveName.data(), nullptr, nullptr), 0);
  // Raw mode is needed for the read below: in line mode the terminal would hold back the "q" until
  // a newline came.
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  openOn(3, typedPath(slaveName.data()));
  EXPECT_TRUE(channels.block(3)->isDevice);
  channels.writeAt(3, 5000, "hi");
  EXPECT_EQ(pending(master), "hi");
  ASSERT_EQ(::write(master, "q", 1), 1);
  std::string one = " ";
  channels.readAt(3, 77, one);
  EXPECT_EQ(one, "q");
  channels.closeAll();
  ::close(slave);
  ::close(master);
}

// A file system with a list of the requests made of it.
class RecordingFileSystem : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  FileResult<platform::FileHandle> open(const FileName& name,
                                        platform::AccessCode access) override {
    // Requests are listed before they are forwarded, so one that fails is in the list too.
    requests.push_back("open");
    return inner_.open(name, access);
  }
  FileResult<platform::FileHandle> create(const FileName& name) override {
    requests.push_back("create");
    return inner_.create(name);
  }
  std::optional<platform::FileFailure> close(platform::FileHandle handle) override {
    requests.push_back("close");
    return inner_.close(handle);
  }
  Transfer readAt(platform::FileHandle handle, std::uint32_t offset,
                  std::span<char> bytes) override {
    requests.push_back("readAt " + std::to_string(offset) + " " + std::to_string(bytes.size()));
    return inner_.readAt(handle, offset, bytes);
  }
  Transfer writeAt(platform::FileHandle handle, std::uint32_t offset,
                   std::span<const char> bytes) override {
    requests.push_back("writeAt " + std::to_string(offset) + " " + std::to_string(bytes.size()));
    return inner_.writeAt(handle, offset, bytes);
  }
  Transfer read(platform::FileHandle handle, std::span<char> bytes) override {
    requests.push_back("read " + std::to_string(bytes.size()));
    return inner_.read(handle, bytes);
  }
  Transfer write(platform::FileHandle handle, std::span<const char> bytes) override {
    requests.push_back("write " + std::to_string(bytes.size()));
    return inner_.write(handle, bytes);
  }

  std::vector<std::string> requests;
};

using Requests = std::vector<std::string>;

TEST_F(HostNamesTest, EachTransferIsOneRequestOfTheWholeText) {
  writeFile("rom.bin", "abcdefgh");
  platform::posix::PosixFileSystem host;
  RecordingFileSystem recording{host};
  FileChannel recorded{recording};
  recorded.open("rom.bin", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  EXPECT_EQ(recording.requests, (Requests{"open"}));
  recorded.open("new.bin", 2, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  // The first open fails, create makes the file, and its handle is closed before the file is
  // opened again by name.
  EXPECT_EQ(recording.requests, (Requests{"open", "open", "create", "close", "open"}));

  recording.requests.clear();
  std::string text(4, ' ');
  // Channel positions count from 1 and host offsets from 0, so position 3 is offset 2. The write
  // at position 7 covers offsets 6 to 8, past the end of the 8-byte file, and is still one
  // request.
  recorded.readAt(1, 3, text);
  EXPECT_EQ(text, "cdef");
  recorded.writeAt(1, 7, "XYZ");
  EXPECT_EQ(recording.requests, (Requests{"readAt 2 4", "writeAt 6 3"}));

  recorded.open("\\dev\\null", 3, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  recording.requests.clear();
  recorded.readAt(3, 9, text);
  recorded.writeAt(3, 9, "XY");
  EXPECT_EQ(recording.requests, (Requests{"read 4", "write 2"}));
}

struct SystemCalls {
  // A count left at -1 means the host did not report it; the test skips on that.
  long reads = -1;
  long writes = -1;
};

// The process's count of read and write system calls, pread and pwrite among them.
SystemCalls systemCalls(int ioFd) {
  // One byte fewer than the buffer is read, so the text stays zero-terminated for strstr. Reading
  // at offset 0 gives fresh counts from the same descriptor.
  std::array<char, 1024> text{};
  if (::pread(ioFd, text.data(), text.size() - 1, 0) <= 0) return {};
  SystemCalls calls;
  const char* reads = std::strstr(text.data(), "syscr:");
  const char* writes = std::strstr(text.data(), "syscw:");
  if (reads) std::sscanf(reads, "syscr: %ld", &calls.reads);
  if (writes) std::sscanf(writes, "syscw: %ld", &calls.writes);
  return calls;
}

TEST_F(HostNamesTest, APositionedTransferIsOneSystemCall) {
  const int io = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (io < 0 || systemCalls(io).reads < 0) GTEST_SKIP() << "no I/O accounting on this host";
  writeFile("rom.bin", "abcdefgh");
  const int fd = ::open("rom.bin", O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);

  std::array<char, 5> bytes{};
  // Once before counting: a sanitizer's first check of a call may make system calls of its own.
  files.readAt(fd, 0, bytes);
  files.writeAt(fd, 0, std::span<const char>("a", 1));
  const SystemCalls first = systemCalls(io);
  const SystemCalls before = systemCalls(io);
  // Two looks with nothing between them give the cost of one look. If they show 10 and 11, a
  // single read followed by a third look shows 13, and 13 - 11 - 1 leaves 1.
  const long ofLooking = before.reads - first.reads;  // the read of the counts themselves
  const Transfer read = files.readAt(fd, 2, bytes);
  const SystemCalls afterRead = systemCalls(io);
  const Transfer written = files.writeAt(fd, 6, std::span<const char>("XY", 2));
  const SystemCalls afterWrite = systemCalls(io);

  // The checks wait until the last count is taken, since a failing check prints and its output
  // would be counted as writes.
  EXPECT_EQ(read.value, 5u);
  EXPECT_EQ(std::string(bytes.data(), 5), "cdefg");
  EXPECT_EQ(written.value, 2u);
  EXPECT_EQ(afterRead.reads - before.reads - ofLooking, 1);
  EXPECT_EQ(afterRead.writes - before.writes, 0);
  EXPECT_EQ(afterWrite.writes - afterRead.writes, 1);
  EXPECT_EQ(afterWrite.reads - afterRead.reads - ofLooking, 0);
  ::close(fd);
  ::close(io);
}

// A flush to the medium that the descriptor cannot take (a pipe has no medium) is a failure, not a
// flush done; a file's flush passes.
TEST_F(HostNamesTest, AFlushToTheMediumOfAPipeFailsAndOfAFilePasses) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_TRUE(files.flushToMedium(ends[1]).has_value()) << "a pipe's flush taken as done";
  ::close(ends[0]);
  ::close(ends[1]);
  writeFile("image.rom", "bytes");
  const int file = ::open((dir / "image.rom").c_str(), O_RDWR);
  ASSERT_GE(file, 0);
  EXPECT_FALSE(files.flushToMedium(file).has_value());
  ::close(file);
}

}  // namespace
}  // namespace tindre
