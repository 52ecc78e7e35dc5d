// The host file system where it meets devices, links, limits and long or unlistable names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/file_channel.h"
#include "files/name_shaping.h"
#include "platform/posix/breakable_wait.h"
#include "platform/posix/posix_file_system.h"
#include "support/blocked_thread.h"
#include "support/scratch_directory.h"

namespace tindre {
namespace {

namespace fs = std::filesystem;
using testing::currentThread;
using testing::errorOf;
using testing::inChild;
using testing::waitUntilBlocked;

// A child that hangs is killed and reported, instead of hanging the suite.
constexpr unsigned hangLimitSeconds = 20;

class HostFilesTest : public testing::ScratchDirectory {
 protected:
  void openOn(std::int16_t channel, std::string_view name) {
    channels.open(name, channel, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  }
  std::uint16_t openError(std::string_view name) {
    const std::uint16_t code = errorOf([&] { openOn(9, name); });
    if (code == 0) channels.close(9);
    return code;
  }
  // What the file opened under the name holds, up to its first code 0.
  std::string contentOf(std::string_view name) {
    openOn(1, name);
    std::string text(64, ' ');
    channels.readAt(1, 1, text);
    channels.close(1);
    return text.substr(0, text.find('\0'));
  }
  // Every path below the directory, relative to it.
  std::set<std::string> tree(const fs::path& top) const {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(top))
      paths.insert(fs::relative(entry.path(), top).string());
    return paths;
  }
  platform::FileName shaped(std::string_view name) const {
    return NameShaping::shape(
               name, files.currentDrive(), [this](char d) { return files.currentDirectory(d); },
               NameShaping::DirectoryLength::Uncounted)
        .name;
  }

  platform::posix::PosixFileSystem files;
  FileChannel channels{files};
};

TEST_F(HostFilesTest, AFifoThatOpensOnlyOneWayIsDecidedWithoutWaiting) {
  // The unprivileged user may only read the first and only write the second; nobody holds the
  // other end of either, so an open that waits for it would wait for ever.
  ASSERT_EQ(::mkfifo("readable", 0), 0);
  ASSERT_EQ(::mkfifo("writable", 0), 0);
  fs::permissions("readable", fs::perms(0444));  // whatever the umask
  fs::permissions("writable", fs::perms(0222));
  const std::string report = inChild(true, [this] {
    ::alarm(hangLimitSeconds);
    return std::to_string(openError("readable")) + " " + std::to_string(openError("writable"));
  });
  // Read-only opens at once; write-only finds no reader: the device is not there.
  EXPECT_EQ(report, "0 68");
}

// The break key, as a keyboard descriptor would bring it: the keys are bytes of a pipe.
struct KeyPipe {
  KeyPipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~KeyPipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void type(std::string_view keys) const {
    EXPECT_EQ(::write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Takes one key; whether it was Ctrl+C.
  bool takeBreak(std::string& taken) const {
    char key = 0;
    if (::read(fds[0], &key, 1) != 1) return false;
    taken += key;
    return key == '\x03';
  }
  int fds[2] = {-1, -1};
};

struct BreakSeen {};

TEST_F(HostFilesTest, ADeviceReadThatWaitsIsEndedByTheBreakKeyAlone) {
  const std::string report = inChild(false, [this] {
    ::alarm(hangLimitSeconds);
    KeyPipe keys;
    std::string taken;
    platform::posix::BreakableWait wait(
        keys.fds[0], [&] { return keys.takeBreak(taken); }, [] { throw BreakSeen{}; });
    files.setDeviceWait(&wait);
    openOn(1, "\\dev\\ptmx");  // a terminal's master with no side opened: no byte ever comes
    if (!channels.block(1)->isDevice) return std::string("not a device");
    keys.type("a\x03");  // a key that is not the break changes nothing
    std::string record(8, ' ');
    try {
      channels.readAt(1, 1, record);
    } catch (const BreakSeen&) {
      return "break after " + std::to_string(taken.size()) + " keys";
    }
    return std::string("the read ended without the break");
  });
  EXPECT_EQ(report, "break after 2 keys");
}

TEST_F(HostFilesTest, ADeviceReadWithoutAWaitWaitsForItsByte) {
  const std::string report = inChild(false, [this] {
    ::alarm(hangLimitSeconds);
    int master = -1;
    int slave = -1;
    std::array<char, 128> slaveName{};
    if (::openpty(&master, &slave, slaveName.data(), nullptr, nullptr) != 0) {
      return std::string("no terminal");
    }
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    std::string typed;
    for (const char* c = slaveName.data(); *c != '\0'; ++c) typed += *c == '/' ? '\\' : *c;
    openOn(1, typed);
    // The byte comes only once the read has blocked: the open did not wait, the read must.
    const pid_t reader = currentThread();
    bool blocked = false;
    std::thread later([master, reader, &blocked] {
      blocked = waitUntilBlocked(reader);
      (void)!::write(master, "q", 1);
    });
    std::string one = " ";
    channels.readAt(1, 1, one);
    later.join();
    return blocked ? one : std::string("the read never blocked");
  });
  EXPECT_EQ(report, "q");
}
TEST_F(HostFilesTest, ALinkToNowhereIsRefusedAndItsTargetNeverMade) {
  fs::create_directory(dir / "elsewhere");
  const fs::path targets[] = {"elsewhere/target.rom", dir / "elsewhere" / "absolute.rom"};
  int row = 0;
  for (const fs::path& target : targets) {
    const std::string link = "ghost" + std::to_string(row++) + ".rom";
    fs::create_symlink(target, dir / link);
    EXPECT_EQ(openError(link), 75) << target;
    EXPECT_FALSE(fs::exists(dir / target)) << target;
    EXPECT_TRUE(fs::is_symlink(dir / link)) << target;
  }
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST_F(HostFilesTest, ACreateThatFindsTheNameTakenOpensWhatIsThere) {
  // As if the file and a link to a file had appeared between the lookup and the create.
  writeFile("late.rom", "kept");
  writeFile("real.rom", "linked");
  fs::create_symlink("real.rom", dir / "link.rom");
  for (const std::string name : {"late.rom", "link.rom"}) {
    const auto created = files.create(shaped(name));
    ASSERT_FALSE(created.failure) << name;
    char bytes[8] = {};
    EXPECT_GT(::pread(created.value, bytes, sizeof bytes, 0), 0) << name;
    files.close(created.value);
  }
  EXPECT_EQ(readFile("late.rom"), "kept");
  EXPECT_EQ(readFile("real.rom"), "linked");
  EXPECT_TRUE(fs::is_symlink(dir / "link.rom"));
}

TEST_F(HostFilesTest, NoHandleLeftIsTooManyFiles) {
  writeFile("there.rom", "x");
  const std::string report = inChild(false, [this] {
    const rlimit limit{32, 32};
    // Each kind of call once while handles are left: a sanitizer's first check of a call may
    // need a handle of its own.
    if (openError("there.rom") != 0 || openError("nowhere\\x.rom") != 76) {
      return std::string("no warm-up");
    }
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit");
    while (::dup(0) >= 0) {
    }
    if (errno != EMFILE) return std::string("not EMFILE");
    return std::to_string(openError("there.rom")) + " " + std::to_string(openError("new.rom"));
  });
  EXPECT_EQ(report, "67 67");
}

TEST_F(HostFilesTest, AReadOnlyMediumIsPermissionDeniedAtTheWriteAndTheCreate) {
  fs::create_directory(dir / "ro");
  const std::string report = inChild(false, [this] {
    const std::string mount = (dir / "ro").string();
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", mount.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return std::string("skip: no mount namespace here");
    }
    writeFile("ro/image.rom", "abcd");
    if (::mount("none", mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return std::string("skip: no read-only remount here");
    }
    std::string report = contentOf("ro\\image.rom");  // opens for reading: the record is shown
    openOn(1, "ro\\image.rom");
    report += " " + std::to_string(errorOf([&] { channels.writeAt(1, 1, "x"); }));
    report += " " + std::to_string(openError("ro\\new.rom"));
    return report;
  });
  if (report.starts_with("skip")) GTEST_SKIP() << report;
  EXPECT_EQ(report, "abcd 70 70");
}

TEST_F(HostFilesTest, AMissingFileUnderUmaskZeroIsMadeReadableAndWritableByAll) {
  const std::string report = inChild(false, [this] {
    ::umask(0);
    openOn(1, "fresh.rom");
    struct stat status {};
    if (::stat("fresh.rom", &status) != 0) return std::string("not made");
    return std::to_string(status.st_mode & 07777);
  });
  EXPECT_EQ(report, std::to_string(0666));
}

// Without a listing the spellings that need none are tried before anything is made: a file in
// lower case once got a new one in upper case beside it, and the edit went there.
TEST_F(HostFilesTest, ADirectoryThatCanBeSearchedButNotListedFindsTheSpellingsThatNeedNoListing) {
  fs::create_directory(dir / "locked");
  writeFile("locked/exact.rom", "exact");
  writeFile("locked/UPPER.ROM", "upper");
  writeFile("locked/lower.rom", "lower");
  writeFile("locked/Mixed.Rom", "mixed");
  // Others may enter and make files, not list.
  fs::permissions(dir / "locked", fs::perms(0733));
  const std::string report = inChild(true, [this] {
    return contentOf("locked\\exact.rom") + " " + contentOf("LOCKED\\upper.rom") + " " +
           contentOf("locked\\LOWER.ROM") + " " + contentOf("locked\\Lower.Rom");
  });
  EXPECT_EQ(report, "exact upper lower lower");
  EXPECT_EQ(tree(dir / "locked"),
            (std::set<std::string>{"exact.rom", "UPPER.ROM", "lower.rom", "Mixed.Rom"}))
      << "nothing made";
}

// A host tree, a typed name and what it reaches: the file's own content (each file holds its
// path), or the error; `created` is what the open adds to the tree.
struct Reach {
  std::vector<std::string> tree;
  std::string typed;
  std::string reached;  // "" when refused
  std::uint16_t error = 0;
  std::string created = "";
};

TEST_F(HostFilesTest, ATypedNameReachesTheStoredNameItStandsFor) {
  const Reach reaches[] = {
      // Long names through their short form.
      {{"Downloads/x.rom"}, "Downloads/x.rom", "Downloads/x.rom"},
      {{"LongDirectoryName/f.rom"}, "longdirectoryname\\f.rom", "LongDirectoryName/f.rom"},
      {{"My Documents/a.rom"}, "my documents\\a.rom", "My Documents/a.rom"},
      {{"image.binx"}, "image.binx", "image.binx"},
      {{"image.binx"}, "IMAGE.BIN", "image.binx"},
      {{"palettefile"}, "palettefile", "palettefile"},
      {{"caf\xC3\xA9teria"}, "caf\x82teria", "caf\xC3\xA9teria"},
      // The order of preference: as typed before the shortening, as typed after it, upper case,
      // any case, then the short form.
      {{"image.bin", "image.binx", "IMAGE.BIN"}, "image.binx", "image.binx"},
      {{"palettefile", "PaletteFile"}, "palettefile", "palettefile"},
      {{"palettefile", "PaletteFile"}, "PaletteFile", "PaletteFile"},
      {{"image.bin", "image.binx", "IMAGE.BIN"}, "image.binxy", "image.bin"},
      {{"IMAGE.BIN", "image.binx"}, "image.binxy", "IMAGE.BIN"},
      {{"Image.Bin", "image.binx"}, "image.binxy", "Image.Bin"},
      // A trailing dot is no part of the short form.
      {{"abc"}, "abc.", "abc"},
      {{"abc."}, "abc", "abc."},
      // Two stored names with one short form: refused, nothing made.
      {{"image.binx", "image.biny"}, "image.bin", "", 75},
      {{"Downloads_2024/a.rom", "Downloads_2025/a.rom"}, "downloads_2024\\a.rom", "", 75},
      {{"Downloads_2024/a.rom", "Downloads_2025/a.rom"},
       "Downloads_2024\\a.rom",
       "Downloads_2024/a.rom"},
      // A stored name the shaping refuses is never a candidate; a name nothing fits is made.
      {{"image.binx.y"}, "image.bin", "", 0, "image.bin"},
      {{"a+b.rom"}, "a.rom", "", 0, "a.rom"},
      {{".image"}, "image", "", 0, "image"},
      {{"a\xC5\x91"
        "b.rom"},
       "ab.rom",
       "",
       0,
       "ab.rom"},  // a character code page 437 lacks
      {{"other.rom"}, "new.rom", "", 0, "new.rom"},
      {{"image.binx"}, "imagex.bin", "", 0, "imagex.bin"},
  };
  int row = 0;
  for (const Reach& reach : reaches) {
    const fs::path top = dir / ("t" + std::to_string(row++));
    for (const std::string& path : reach.tree) {
      fs::create_directories((top / path).parent_path());
      std::ofstream(top / path, std::ios::binary) << path;
    }
    const std::set<std::string> before = tree(top);
    fs::current_path(top);
    std::string content;
    const std::uint16_t error = errorOf([&] { content = contentOf(reach.typed); });
    fs::current_path(dir);
    EXPECT_EQ(error, reach.error) << reach.typed;
    EXPECT_EQ(content, reach.reached) << reach.typed;
    std::set<std::string> expected = before;
    if (!reach.created.empty()) expected.insert(reach.created);
    EXPECT_EQ(tree(top), expected) << reach.typed;
  }
}

TEST_F(HostFilesTest, TheWorkingDirectoryIsReachedWhateverItsLengthAndSpelling) {
  // 3 components of 100: far past the 129 characters of a full name.
  fs::path deep = dir;
  for (char c : {'a', 'b', 'c'}) deep /= std::string(100, c);
  fs::create_directories(deep);
  fs::create_directories(dir / "x\\y");
  fs::create_directories(dir / "x" / "y");
  struct Place {
    fs::path cwd;
    std::string typed;
    fs::path reached;
  };
  const Place places[] = {
      {deep, "r.rom", deep / "r.rom"},
      {deep, "..\\up.rom", deep.parent_path() / "up.rom"},
      {deep, std::string(120, 'n'), deep / "nnnnnnnn.nnnn"},
      {dir / "x\\y", "here.rom", dir / "x\\y" / "here.rom"},
      {dir / "x\\y", "..\\beside.rom", dir / "beside.rom"},
  };
  for (const Place& place : places) {
    fs::current_path(place.cwd);
    EXPECT_EQ(openError(place.typed), 0) << place.typed;
    EXPECT_TRUE(fs::exists(place.reached)) << place.reached;
  }
  fs::current_path(dir);
  EXPECT_TRUE(fs::is_empty(dir / "x" / "y"));
  // The name's own characters still count: "C:\\" and 126 more, and no further.
  fs::current_path(deep);
  const auto components = [](int count) {
    std::string name;
    for (int k = 0; k < count; ++k) name += "dddddddd.ddd\\";  // 13 characters each
    return name;
  };
  EXPECT_EQ(openError(components(9) + "fffffff.f"), 76);  // 129 in all: no such directory
  EXPECT_EQ(openError(components(9) + "ffffffff.f"), 64);
}

}  // namespace
}  // namespace tindre
