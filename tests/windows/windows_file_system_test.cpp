/*
 * Runs the Windows file system against a real temporary folder and checks how Win32 errors become
 * failures. The tests mostly put files on disk through the standard library or Win32, call the
 * file system, then look at the disk again by those outside means. Names reach it by three routes:
 * nameOf joins them by hand to the current directory, shapedName passes them through NameShaping,
 * and hostPath takes a path as it stands. The current directory, drive letters and environment are
 * shared by the whole process, so tests that change them put them back and cannot run side by side
 * in one process.
 */
#include "platform/windows/windows_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/file_channel.h"
#include "files/name_shaping.h"
#include "runtime/run_time_error.h"

namespace tindre::platform::windows {
namespace {

namespace fs = std::filesystem;

// A fresh folder in the temporary folder, made the current directory for the test and removed
// afterwards.
class WindowsFileSystemTest : public ::testing::Test {
 protected:
  // Tries names such as tindre-4711-0, then tindre-4711-1, until one can be created, so a folder
  // left by an earlier process with the same id is passed over rather than reused.
  void SetUp() override {
    wchar_t previous[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, previous);
    previous_ = previous;
    for (unsigned n = 0;; ++n) {
      folder_ = fs::temp_directory_path() /
                (L"tindre-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(n));
      if (CreateDirectoryW(folder_.c_str(), nullptr)) break;
      // Only a name already taken is worth another try; with another error, such as a temporary
      // folder that cannot be written, the loop would never end.
      ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
  }
  void TearDown() override {
    // The order matters: Windows will not remove a folder that is the current directory, nor files
    // held open without delete sharing, so the test steps out and closes its handles before
    // removing anything.
    SetCurrentDirectoryW(previous_.c_str());
    for (HANDLE held : held_) CloseHandle(held);
    std::error_code ignored;
    // A read-only attribute can stop a file from being deleted, so attributes are reset before the
    // removal.
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    // The error code is never read: a folder that cannot be fully removed does not fail the test.
    fs::remove_all(folder_, ignored);
  }

  // The shaped name of a name relative to the folder, as the file channel would give it.
  FileName nameOf(const std::string& relative) {
    // Builds by hand what shaping would produce. With drive C, directory Temp\tindre-1-0 and the
    // name a.rom, typed becomes C:\Temp\tindre-1-0\a.rom and fromDirectory 19, the index where
    // a.rom begins.
    const std::string directory = files.currentDirectory(files.currentDrive()).value();
    FileName name;
    name.typed = std::string(1, files.currentDrive()) + ":\\" + directory;
    // At the root of a drive the directory is empty and the separator after the colon already
    // stands, so a second one would double it.
    if (!directory.empty()) name.typed += "\\";
    name.fromDirectory = name.typed.size();  // the inserted part, its closing separator included
    name.typed += relative;
    // full matches typed position for position with its letters in upper case, while typed keeps
    // the spelling that a new file is to get.
    for (char c : name.typed) name.full.push_back(upperCaseLetter(c));
    return name;
  }
  // Replaces whatever the file held. The stream is a temporary, closed at the end of the
  // statement, so it no longer holds the file when the test opens it. Binary mode keeps line ends
  // as given.
  void put(const std::string& relative, const std::string& content) {
    std::ofstream(folder_ / relative, std::ios::binary) << content;
  }
  // A file that cannot be opened also reads as "", so where existence matters the test has to ask
  // entries() or fs::exists as well.
  std::string contentOf(const std::string& relative) {
    std::ifstream in(folder_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Lists the top level of the folder, folders included, in whatever order the directory gives.
  // The comparisons here expect one name or none, so they need no sorting.
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // Keeps a Win32 handle open until the end of the test.
  HANDLE hold(const std::string& relative, DWORD access, DWORD share) {
    // OPEN_EXISTING means the file must have been put there first. A share of 0 makes later opens
    // of the file fail with a sharing violation for as long as the handle lives.
    HANDLE held = CreateFileW((folder_ / relative).c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE);
    held_.push_back(held);
    return held;
  }

  // The object under test, new for each test because googletest builds a fixture object per test.
  WindowsFileSystem files;
  fs::path folder_;

 private:
  // The directory the process was in before SetUp, to which TearDown returns.
  std::wstring previous_;
  // Handles from hold, owned by the fixture and closed in TearDown before the folder is removed.
  std::vector<HANDLE> held_;
};

// The final listing matters as much as the read: it shows that opening under another spelling
// neither renamed the file nor made a second one.
TEST_F(WindowsFileSystemTest, NamesAreFoundWhateverTheCaseOfTheirLetters) {
  put("Image.Rom", "palette");
  FileName name = nameOf("iMaGe.rOm");
  const auto opened = files.open(name, AccessCode::ReadOnly);
  ASSERT_FALSE(opened.failure);
  std::string bytes(7, '\0');
  EXPECT_EQ(files.readAt(opened.value, 0, bytes).value, 7u);
  EXPECT_EQ(bytes, "palette");
  EXPECT_FALSE(files.close(opened.value));
  EXPECT_EQ(entries(), std::vector<std::string>{"Image.Rom"});
}

// Covers both outcomes of create: a missing name yields an empty file spelled as typed, and an
// existing one is opened with its five bytes intact, although the typed case differs.
TEST_F(WindowsFileSystemTest, AMissingFileIsCreatedAsTypedAndAnExistingOneKeepsItsBytes) {
  const auto created = files.create(nameOf("New.rom"));
  ASSERT_FALSE(created.failure);
  EXPECT_FALSE(files.close(created.value));
  EXPECT_EQ(entries(), std::vector<std::string>{"New.rom"});
  EXPECT_EQ(contentOf("New.rom"), "");

  put("kept.rom", "12345");
  const auto again = files.create(nameOf("KEPT.ROM"));
  ASSERT_FALSE(again.failure);
  EXPECT_FALSE(files.close(again.value));
  EXPECT_EQ(contentOf("kept.rom"), "12345") << "creating an existing file must not truncate it";
}

TEST_F(WindowsFileSystemTest, NamesAreCodePage437ReadAsUnicode) {
  // The name is given in UTF-16, so the disk holds the true Unicode characters and the open below
  // succeeds only if the code page bytes are converted to them.
  std::ofstream(folder_ / L"caf\u00e9\u2554.rom", std::ios::binary) << "old";
  const auto opened = files.open(nameOf("CAF\x82\xC9.ROM"), AccessCode::ReadOnly);
  ASSERT_FALSE(opened.failure) << "code 130 is e acute, 201 a box corner";
  EXPECT_FALSE(files.close(opened.value));

  // The hexadecimal escape ends before the n, which is no hexadecimal digit, so the name begins
  // with the single byte 0x9B.
  const auto created = files.create(nameOf("\x9Bny.rom"));
  ASSERT_FALSE(created.failure);
  EXPECT_FALSE(files.close(created.value));
  EXPECT_TRUE(fs::exists(folder_ / L"\u00a2ny.rom")) << "code 155 is the cent sign";

  // A folder whose name the code page cannot spell: its character reads as "?".
  const fs::path euro = folder_ / L"\u20ac";
  ASSERT_TRUE(CreateDirectoryW(euro.c_str(), nullptr));
  ASSERT_TRUE(SetCurrentDirectoryW(euro.c_str()));
  const std::string directory = files.currentDirectory(files.currentDrive()).value();
  // A question mark cannot occur in a Windows file name, so this text shows the loss but could not
  // be used as a path back to the folder.
  EXPECT_TRUE(directory.ends_with("\\?")) << directory;
  SetCurrentDirectoryW(folder_.c_str());
}

TEST_F(WindowsFileSystemTest, TransfersArePositionedAndOneRequestEach) {
  put("image.rom", "abcdef");
  const auto opened = files.open(nameOf("image.rom"), AccessCode::ReadWrite);
  ASSERT_FALSE(opened.failure);
  const FileHandle handle = opened.value;

  // The size of the buffer is the size of the request; readAt takes no separate count.
  std::string two(2, '\0');
  EXPECT_EQ(files.readAt(handle, 3, two).value, 2u);
  EXPECT_EQ(two, "de");
  std::string four(4, '\0');
  // Offset 4 of six bytes leaves "ef", so a request for four moves two. A caller has to look at
  // the count, since a short read carries no failure.
  const Transfer partial = files.readAt(handle, 4, four);
  EXPECT_FALSE(partial.failure);
  EXPECT_EQ(partial.value, 2u) << "a read across the end moves what is there";
  const Transfer past = files.readAt(handle, 100, four);
  EXPECT_FALSE(past.failure) << "a read past the end is no failure";
  EXPECT_EQ(past.value, 0u);

  // Bytes 1 and 2 become XY, giving aXYdef. The Z at offset 8 then leaves bytes 6 and 7 to be
  // filled and makes the file nine bytes long.
  EXPECT_EQ(files.writeAt(handle, 1, std::string_view("XY")).value, 2u);
  EXPECT_EQ(files.writeAt(handle, 8, std::string_view("Z")).value, 1u);
  EXPECT_FALSE(files.close(handle));
  // The length 9 is passed because the text holds zero bytes, at the first of which a plain
  // literal would end.
  EXPECT_EQ(contentOf("image.rom"), std::string("aXYdef\0\0Z", 9))
      << "a write past the end lengthens the file with zeros between";
}

TEST_F(WindowsFileSystemTest, TheRecordsLockIsHeldAgainstEveryOtherHandleUntilTheClose) {
  put("image.rom", std::string(64, 'e'));
  const auto mine = files.open(nameOf("image.rom"), AccessCode::ReadWrite);
  // Two handles in one process are enough, since Windows ties a byte range lock to the handle that
  // took it. Both opens must succeed, so an open for reading and writing has to share the file.
  const auto theirs = files.open(nameOf("image.rom"), AccessCode::ReadWrite);
  ASSERT_FALSE(mine.failure);
  ASSERT_FALSE(theirs.failure);
  // Locks bytes 8 to 15. The other handle's request for 12 to 19 overlaps it and is refused, while
  // 16 to 23 starts just past its end and is granted.
  EXPECT_FALSE(files.lockForWriting(mine.value, 8, 8));
  EXPECT_EQ(files.lockForWriting(theirs.value, 12, 8), FileFailure::SharingViolation);
  EXPECT_FALSE(files.lockForWriting(theirs.value, 16, 8)) << "the bytes after it are free";
  // Byte 9 lies inside the locked range, and the handle that owns the lock may still write there.
  EXPECT_EQ(files.writeAt(mine.value, 9, std::string_view("m")).value, 1u);
  EXPECT_FALSE(files.flushToMedium(mine.value));
  EXPECT_FALSE(files.close(mine.value));
  EXPECT_FALSE(files.lockForWriting(theirs.value, 8, 8)) << "the close gave the lock back";
  EXPECT_FALSE(files.close(theirs.value));
  // Nine bytes before the m and 54 after it make up the original 64, so the write changed one byte
  // and left the length alone.
  EXPECT_EQ(contentOf("image.rom"), std::string(9, 'e') + "m" + std::string(54, 'e'));
}

// Turns a failure into text so that "no failure" and a failure can be compared directly, and a
// mismatch prints the number of the enumerator.
std::string failureName(const std::optional<FileFailure>& failure) {
  if (!failure) return "none";
  return std::to_string(static_cast<int>(*failure));
}

TEST_F(WindowsFileSystemTest, RealRefusalsGiveTheirFailures) {
  // A read-only attribute and a locked region bind nothing under wine run as root, so access
  // denied comes from a folder and from a handle's direction, and the lock from the table below.
  put("held.rom", "x");
  put("plain.rom", "x");
  CreateDirectoryW((folder_ / "sub").c_str(), nullptr);
  // Has to come after the file is put and before the table runs; the handle stays open until
  // TearDown, which is what makes the last row a sharing violation.
  hold("held.rom", GENERIC_READ, 0);  // shares nothing

  struct OpenCase {
    const char* what;
    std::string name;
    AccessCode access;
    std::optional<FileFailure> expected;
  };
  // The first two rows differ in which part is missing: the file itself, or the folder before it.
  // Callers get different failures for the two.
  const OpenCase opens[] = {
      {"a missing file", "absent.rom", AccessCode::ReadOnly, FileFailure::FileNotFound},
      {"a file in a missing folder", "nowhere\\image.rom", AccessCode::ReadOnly,
       FileFailure::PathNotFound},
      {"a folder", "sub", AccessCode::ReadOnly, FileFailure::AccessDenied},
      {"a plain file", "plain.rom", AccessCode::ReadWrite, std::nullopt},
      {"a file another holds unshared", "held.rom", AccessCode::ReadOnly,
       FileFailure::SharingViolation},
  };
  for (const OpenCase& c : opens) {
    const auto opened = files.open(nameOf(c.name), c.access);
    EXPECT_EQ(failureName(opened.failure), failureName(c.expected)) << c.what;
    if (!opened.failure) files.close(opened.value);
  }

  // The open itself succeeds here; the refusal comes from the write, because the handle lacks
  // write access.
  const auto readOnly = files.open(nameOf("plain.rom"), AccessCode::ReadOnly);
  ASSERT_FALSE(readOnly.failure);
  EXPECT_EQ(failureName(files.writeAt(readOnly.value, 0, std::string_view("y")).failure),
            failureName(FileFailure::AccessDenied))
      << "a write through a handle opened for reading";
  files.close(readOnly.value);
}

// Needs no fixture: the mapping is a plain function of the error number, so conditions such as a
// full disk or a printer out of paper can be tested without bringing them about.
TEST(Win32ErrorTest, ConditionsThatCannotBeMadeHereMapAsListed) {
  struct ErrorCase {
    DWORD error;
    FileFailure expected;
  };
  // Several errors may share one failure. The two disk-full codes give NoDirectoryEntry here,
  // whereas writeFailureOfWin32Error, tested below, reports no failure for them.
  const ErrorCase cases[] = {
      {ERROR_INVALID_NAME, FileFailure::FileNotFound},
      {ERROR_WRITE_PROTECT, FileFailure::WriteProtected},
      {ERROR_NOT_READY, FileFailure::NotReady},
      {ERROR_INVALID_DRIVE, FileFailure::UnrecognisedUnit},
      {ERROR_TOO_MANY_OPEN_FILES, FileFailure::NoFreeHandle},
      {ERROR_DISK_FULL, FileFailure::NoDirectoryEntry},
      {ERROR_HANDLE_DISK_FULL, FileFailure::NoDirectoryEntry},
      {ERROR_LOCK_VIOLATION, FileFailure::SharingViolation},
      {ERROR_OUT_OF_PAPER, FileFailure::OutOfPaper},
      {ERROR_WRITE_FAULT, FileFailure::WriteFault},
      {ERROR_CRC, FileFailure::UnrecognisedMedia},
      {ERROR_GEN_FAILURE, FileFailure::DeviceError},
      {ERROR_INVALID_PARAMETER, FileFailure::Other},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(failureName(failureOfWin32Error(c.error)), failureName(c.expected))
        << "Win32 error " << c.error;
  }
}

// A full medium stops a write short, which its count tells; every other error is a failure.
TEST(Win32ErrorTest, AWriteOnAFullMediumIsShortWhicheverErrorSaysSo) {
  for (const DWORD full : {DWORD{ERROR_DISK_FULL}, DWORD{ERROR_HANDLE_DISK_FULL}}) {
    EXPECT_FALSE(writeFailureOfWin32Error(full).has_value()) << "Win32 error " << full;
  }
  for (const DWORD error : {DWORD{ERROR_WRITE_FAULT}, DWORD{ERROR_ACCESS_DENIED}}) {
    const auto failure = writeFailureOfWin32Error(error);
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(failure.has_value()) << "Win32 error " << error;
    // Outside the disk-full cases the two functions must agree, so a write error maps just as the
    // same error does elsewhere.
    EXPECT_EQ(failureName(*failure), failureName(failureOfWin32Error(error)));
  }
}

// Through the file channel: what the user sees for each condition.
TEST_F(WindowsFileSystemTest, TheChannelRaisesTheErrorsOfWindowsConditions) {
  put("held.rom", "x");
  hold("held.rom", GENERIC_READ, 0);
  FileChannel channels(files);
  // Returns the code of the error raised, or 0 when both open and close succeed. The calls share
  // channel 1, so they also count on a failed open leaving that channel free for the next.
  const auto errorOf = [&](const std::string& name) -> int {
    try {
      channels.open(name, 1, 1, 0x20);
      channels.close(1);
    } catch (const RunTimeError& failure) {
      return failure.code();
    }
    return 0;
  };
  EXPECT_EQ(errorOf("held.rom"), 70) << "a sharing violation";
  EXPECT_EQ(errorOf("nowhere\\x.rom"), 76) << "a missing folder";
  char missing = 0;
  // Bit 0 of the mask stands for A, so D is tested with bit 3. The search runs from Z down to D
  // and stops at the first letter with no drive.
  for (char d = 'Z'; d >= 'D' && !missing; --d)
    if ((GetLogicalDrives() & (1u << (d - 'A'))) == 0) missing = d;
  ASSERT_NE(missing, 0);
  EXPECT_EQ(errorOf(std::string(1, missing) + ":x.rom"), 68) << "a drive that does not exist";
  EXPECT_EQ(errorOf("fresh.rom"), 0);
  EXPECT_EQ(contentOf("fresh.rom"), "");
}

TEST_F(WindowsFileSystemTest, DrivesAndTheirCurrentDirectoriesAreWindowssOwn) {
  wchar_t cwd[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH + 1, cwd);
  // A network path would begin with two backslashes and have no drive letter to compare with.
  ASSERT_EQ(cwd[1], L':');
  EXPECT_EQ(files.currentDrive(), static_cast<char>(towupper(cwd[0])));
  EXPECT_EQ(files.currentDirectory(files.currentDrive()).value(),
            fs::path(cwd).relative_path().string())
      << "the current directory without drive and leading separator";

  // Another drive's current directory is the one Windows keeps for it.
  const DWORD drives = GetLogicalDrives();
  char other = 0;
  // Picks the first existing drive from C upwards that is not the current one.
  for (char d = 'C'; d <= 'Z' && !other; ++d)
    if (d != files.currentDrive() && (drives & (1u << (d - 'A')))) other = d;
  ASSERT_NE(other, 0) << "no second drive";
  // Windows keeps the current directory of each drive in a hidden environment variable named like
  // "=D:". Setting it changes that drive's directory without changing the current drive.
  const std::wstring variable = std::wstring(L"=") + static_cast<wchar_t>(other) + L":";
  const std::wstring root = std::wstring(1, static_cast<wchar_t>(other)) + L":\\";
  EXPECT_EQ(files.currentDirectory(other).value_or("missing"), "")
      << "a drive with no directory of its own is at its root";
  // Joins the other drive's root to this folder's path without its own root. The check compares
  // text alone, so the path need not exist on that drive.
  const std::wstring kept = root + folder_.relative_path().wstring();
  ASSERT_TRUE(SetEnvironmentVariableW(variable.c_str(), kept.c_str()));
  EXPECT_EQ(files.currentDirectory(other).value_or("missing"), folder_.relative_path().string());
  // Passing null deletes the variable, so that later tests in this process find the drive at its
  // root again.
  SetEnvironmentVariableW(variable.c_str(), nullptr);

  for (char d = 'A'; d <= 'Z'; ++d) {
    if ((drives & (1u << (d - 'A'))) == 0) {
      // A letter without a drive gives no value at all, which keeps it apart from a drive at its
      // root, whose directory is the empty string.
      EXPECT_FALSE(files.currentDirectory(d)) << d << ": is no drive";
    }
  }
  EXPECT_FALSE(files.currentDirectory('1'));
}

// The test's folder through a drive letter other than C, and how to let it go: under wine its host
// path on the drive that holds the host's root, elsewhere a letter defined for it.
struct OtherDrive {
  std::wstring root;  // "X:\\..." up to the folder
  // Does nothing by default, as under wine, where no letter was defined. Otherwise it must be
  // called, because a letter made by DefineDosDeviceW outlives the process.
  std::function<void()> release = [] {};
};
std::optional<OtherDrive> otherDriveTo(const fs::path& folder) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  // Wine's kernel32 exports this function and Windows's does not, so a null result selects the
  // second way below.
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName) {
    char* host = unixName(folder.c_str());
    if (!host) return std::nullopt;
    // Wine by default maps Z: to the root of the host, so /tmp/x becomes Z:\tmp\x.
    std::wstring root = L"Z:";
    for (const char* c = host; *c; ++c) root += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    // Wine allocates the returned name on the process heap and leaves it to the caller to free.
    HeapFree(GetProcessHeap(), 0, host);
    // Confirms that Z: really leads to the folder, since a wine set-up may map its drives
    // differently.
    if (GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return OtherDrive{root};
  }
  const DWORD drives = GetLogicalDrives();
  // Goes from Z down to D and takes the first letter not in use; C is left out because the test
  // needs a drive that differs from the fallback.
  for (wchar_t d = L'Z'; d > L'C'; --d) {
    if (drives & (1u << (d - L'A'))) continue;
    const std::wstring drive = {d, L':'};
    if (!DefineDosDeviceW(0, drive.c_str(), folder.c_str())) return std::nullopt;
    // The letter is captured by value, since release runs after this function has returned.
    return OtherDrive{drive,
                      [drive] { DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr); }};
  }
  return std::nullopt;
}

// With long paths declared, a current folder may pass MAX_PATH: its drive is still its own, not
// the C that stands in for a folder with no letter (so the folder is reached on another drive).
TEST_F(WindowsFileSystemTest, ACurrentFolderPastMaxPathKeepsItsDrive) {
  const std::optional<OtherDrive> other = otherDriveTo(folder_);
  ASSERT_TRUE(other) << "the folder cannot be reached through another drive";
  std::wstring deep = other->root;
  // Each round adds 26 characters. From a root of 30 the loop stops after ten rounds at 290, the
  // first length above MAX_PATH + 20, which is 280.
  while (deep.size() <= MAX_PATH + 20) {
    deep += L"\\a-folder-with-a-long-name";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << GetLastError();
  }
  const bool entered = SetCurrentDirectoryW(deep.c_str());
  // Read at once, because the calls that follow may overwrite the thread's last error.
  const DWORD why = GetLastError();
  const char found = files.currentDrive();
  const std::optional<std::string> directory = files.currentDirectory(found);
  // The results are gathered first, then the folder is left and the letter released, because the
  // skip and the assertion below return from the test at once.
  SetCurrentDirectoryW(folder_.c_str());
  other->release();
  // Without long paths enabled for the system as well, Windows keeps the current folder shorter.
  if (!entered && why == ERROR_FILENAME_EXCED_RANGE) GTEST_SKIP() << "no long current folder here";
  ASSERT_TRUE(entered) << "error " << why << " for a folder of " << deep.size();
  EXPECT_EQ(found, static_cast<char>(deep[0]));
  // Dropping three characters removes the drive, colon and first separator, leaving the form that
  // currentDirectory returns.
  EXPECT_EQ(directory.value_or("none"), fs::path(deep.substr(3)).string());
}

TEST_F(WindowsFileSystemTest, DeviceNamesAreDevicesInAnyFolder) {
  // The folder sub is never created here, yet sub\NUL must open: the device name counts and the
  // folder before it does not.
  for (const char* name : {"NUL", "nul.txt", "sub\\NUL"}) {
    const auto opened = files.open(nameOf(name), AccessCode::ReadWrite);
    ASSERT_FALSE(opened.failure) << name;
    EXPECT_TRUE(files.isCharacterDevice(opened.value)) << name;
    EXPECT_TRUE(files.setRawMode(opened.value));
    // The null device accepts what is written and reports the full count, and a read from it is at
    // the end at once: no bytes and no failure.
    EXPECT_EQ(files.write(opened.value, std::string_view("gone")).value, 4u) << name;
    std::string bytes(4, '\0');
    const Transfer read = files.read(opened.value, bytes);
    EXPECT_FALSE(read.failure) << name;
    EXPECT_EQ(read.value, 0u) << name;
    EXPECT_FALSE(files.close(opened.value));
  }
  EXPECT_TRUE(entries().empty()) << "no file was made for a device";

  put("image.rom", "x");
  const auto file = files.open(nameOf("image.rom"), AccessCode::ReadOnly);
  ASSERT_FALSE(file.failure);
  EXPECT_FALSE(files.isCharacterDevice(file.value));
  EXPECT_FALSE(files.close(file.value));
  // Here a value means a failure: the second close has to be reported, not passed over.
  EXPECT_TRUE(files.close(file.value)) << "a handle closed twice";
}

// A typed name shaped as the file channel shapes it, against this file system's drives.
FileName shapedName(WindowsFileSystem& files, std::string_view typed) {
  // Unlike nameOf, this runs the real shaping, so parts such as ".." are handled. It is given the
  // current drive, a way to ask for a drive's directory, and whether that directory counts towards
  // the length of the name.
  return NameShaping::shape(
             typed, files.currentDrive(), [&](char drive) { return files.currentDirectory(drive); },
             files.currentDirectoryCounts() ? NameShaping::DirectoryLength::Counted
                                            : NameShaping::DirectoryLength::Uncounted)
      .name;
}

// The text of the current directory loses what code page 437 lacks, and may be longer than a
// full name may be: a name in it must reach it all the same.
TEST_F(WindowsFileSystemTest, NamesInTheCurrentDirectoryReachItWhateverItsNameAndLength) {
  const fs::path euro = folder_ / L"\u20ac";
  fs::path deep = euro;
  // Eight levels of 28 characters, separator included, add 224 to a path that already runs through
  // the temporary folder.
  for (int level = 0; level < 8; ++level)
    deep /= L"a-folder-with-a-long-name-" + std::to_wstring(level);
  fs::create_directories(deep);
  std::ofstream(deep / "here.rom", std::ios::binary) << "deep";
  std::ofstream(deep.parent_path() / "up.rom", std::ios::binary) << "up";
  ASSERT_TRUE(SetCurrentDirectoryW(deep.c_str()));

  struct Case {
    const char* typed;
    const char* content;
  };
  // The cases cover a name directly in the directory, one in its parent, and a missing folder
  // "sub" that the following ".." cancels.
  for (const Case& c :
       {Case{"HERE.ROM", "deep"}, Case{"..\\up.rom", "up"}, Case{"sub\\..\\here.rom", "deep"}}) {
    const auto opened = files.open(shapedName(files, c.typed), AccessCode::ReadOnly);
    ASSERT_FALSE(opened.failure) << c.typed;
    std::string bytes(8, '\0');
    // The read fills the eight-byte buffer first, then the string is cut to the count returned:
    // four bytes for "deep", two for "up".
    bytes.resize(files.readAt(opened.value, 0, bytes).value);
    EXPECT_EQ(bytes, c.content) << c.typed;
    EXPECT_FALSE(files.close(opened.value));
  }
  const auto created = files.create(shapedName(files, "New.Rom"));
  ASSERT_FALSE(created.failure);
  EXPECT_FALSE(files.close(created.value));
  EXPECT_TRUE(fs::exists(deep / "New.Rom")) << "made in the current directory, as typed";
  SetCurrentDirectoryW(folder_.c_str());
}

// The lookup both platforms share, over Windows's own listing: long names reached by their short
// form, the exact spelling first, a trailing dot no part of a name, Windows's own short names.
TEST_F(WindowsFileSystemTest, ATypedNameReachesTheStoredNameItStandsFor) {
  struct Reach {
    std::vector<std::wstring> tree;  // each file holds its own path
    std::string typed;
    std::string reached;  // "" when refused or made
    // Set for a row in which the typed name matches nothing and a new file with this name must
    // appear.
    std::wstring created = L"";
  };
  // IMAGE.BIN reaches image.binx because the extension cut to three letters matches. With
  // image.biny beside it two files fit the same short form, so the name is refused rather than one
  // of them picked.
  const Reach reaches[] = {
      // Wine keeps no two names that differ in case alone, so palettefile beside PaletteFile is
      // left to the session comparison, which makes its files from outside.
      {{L"palettefile"}, "palettefile", "palettefile"},
      {{L"PaletteFile"}, "palettefile", "PaletteFile"},
      {{L"Downloads\\x.rom"}, "Downloads/x.rom", "Downloads\\x.rom"},
      {{L"LongDirectoryName\\f.rom"}, "longdirectoryname\\f.rom", "LongDirectoryName\\f.rom"},
      {{L"image.binx"}, "IMAGE.BIN", "image.binx"},
      {{L"image.binx", L"image.biny"}, "image.bin", ""},
      {{L"abc"}, "abc.", "abc"},
      {{L"other.rom"}, "new.rom", "", L"new.rom"},
  };
  int row = 0;
  for (const Reach& reach : reaches) {
    // A folder of its own for each row, t0, t1 and so on, keeps files of earlier rows from
    // matching.
    const fs::path top = folder_ / ("t" + std::to_string(row++));
    fs::create_directories(top);
    for (const std::wstring& path : reach.tree) {
      fs::create_directories((top / path).parent_path());
      std::ofstream(top / path, std::ios::binary) << fs::path(path).string();
    }
    ASSERT_TRUE(SetCurrentDirectoryW(top.c_str()));
    std::string content;
    // Uses create, not open, so a name wrongly taken as unknown would show up as an extra file in
    // the count below. A refusal leaves content empty.
    const auto opened = files.create(shapedName(files, reach.typed));
    if (!opened.failure) {
      content.resize(64);
      content.resize(files.readAt(opened.value, 0, std::span(content)).value);
      EXPECT_FALSE(files.close(opened.value));
    }
    SetCurrentDirectoryW(folder_.c_str());
    EXPECT_EQ(content, reach.reached) << reach.typed;
    if (!reach.created.empty()) {
      EXPECT_TRUE(fs::exists(top / reach.created)) << reach.typed;
    }
    std::size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(top))
      entries += entry.is_regular_file();
    // The row with image.binx and image.biny must still count two files, so the refusal made none;
    // the new.rom row counts its one file plus the one created.
    EXPECT_EQ(entries, reach.tree.size() + (reach.created.empty() ? 0 : 1)) << reach.typed;
  }

  // Windows's own short name of a long one reaches it, as Windows says.
  std::ofstream(folder_ / "LongFileNameHere.rom", std::ios::binary) << "long";
  std::wstring shortPath(MAX_PATH, L'\0');
  // The call returns the length without the closing zero, or 0 on failure, so the resize trims the
  // buffer to the path or empties it.
  shortPath.resize(
      GetShortPathNameW((folder_ / "LongFileNameHere.rom").c_str(), shortPath.data(), MAX_PATH));
  const std::string shortName = fs::path(shortPath).filename().string();
  // Volumes may be set to keep no short names; Windows then returns the long name itself and there
  // is nothing to test.
  if (!shortPath.empty() && shortName != "LongFileNameHere.rom") {
    const auto opened = files.open(shapedName(files, shortName), AccessCode::ReadOnly);
    ASSERT_FALSE(opened.failure) << shortName;
    std::string bytes(4, '\0');
    EXPECT_EQ(files.readAt(opened.value, 0, bytes).value, 4u);
    EXPECT_EQ(bytes, "long") << shortName;
    EXPECT_FALSE(files.close(opened.value));
  }
}

TEST_F(WindowsFileSystemTest, TheCommandLinesFilesHostPathsBackupsAndRemoval) {
  CreateDirectoryW((folder_ / "sub").c_str(), nullptr);
  std::ofstream(folder_ / "sub" / "image.rom", std::ios::binary) << "image";

  // A host path is used as it stands, here for reading only.
  const auto hostFile = [](const std::string& path) {
    FileName name;
    name.hostPath = path;
    return name;
  };
  const auto image = files.open(hostFile("sub/image.rom"), AccessCode::ReadOnly);
  ASSERT_FALSE(image.failure);
  std::string bytes(5, '\0');
  EXPECT_EQ(files.readAt(image.value, 0, bytes).value, 5u);
  EXPECT_EQ(bytes, "image");
  EXPECT_TRUE(files.writeAt(image.value, 0, std::string_view("x")).failure)
      << "opened for reading only";
  EXPECT_FALSE(files.close(image.value));
  EXPECT_EQ(failureName(files.open(hostFile("sub/absent.rom"), AccessCode::ReadOnly).failure),
            failureName(FileFailure::FileNotFound));
  EXPECT_TRUE(files.open(hostFile("sub"), AccessCode::ReadOnly).failure)
      << "a folder holds no image";
  // UTF-8, as the command line's UTF-16 became: a name outside any ANSI code page is itself.
  std::ofstream(folder_ / L"\u0444\u0430\u0439\u043b\u0151.rom", std::ios::binary) << "utf";
  // A decoy: a lossy conversion that dropped the Cyrillic letters and reduced the last one to a
  // plain o would open this file, and its content would give that away.
  std::ofstream(folder_ / "o.rom", std::ios::binary) << "not this one";
  const auto wide =
      files.open(hostFile("\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xC5\x91.rom"), AccessCode::ReadOnly);
  ASSERT_FALSE(wide.failure);
  std::string three(3, '\0');
  EXPECT_EQ(files.readAt(wide.value, 0, three).value, 3u);
  EXPECT_EQ(three, "utf");
  EXPECT_FALSE(files.close(wide.value));
  // A trailing dot Windows would drop names no file, as on POSIX; devices are devices.
  for (const char* cut : {"sub/image.rom.", "sub/image.rom ", "sub./image.rom"}) {
    EXPECT_EQ(failureName(files.open(hostFile(cut), AccessCode::ReadOnly).failure),
              failureName(FileFailure::FileNotFound))
        << cut;
  }
  for (const char* device : {"NUL", "nul", "nul.txt"}) {
    const auto opened = files.open(hostFile(device), AccessCode::ReadOnly);
    ASSERT_FALSE(opened.failure) << device;
    EXPECT_TRUE(files.isCharacterDevice(opened.value)) << device;
    EXPECT_FALSE(files.close(opened.value));
  }

  // A backup is made only where nothing is, sent to the medium, and removed when it failed.
  FileName backup;
  backup.hostPath = "sub/image.rom.bak";
  // createNew must fail where create would open what is there; the second call below checks this
  // and that the five bytes survive.
  const auto made = files.createNew(backup);
  ASSERT_FALSE(made.failure);
  EXPECT_EQ(files.writeAt(made.value, 0, std::string_view("image")).value, 5u);
  EXPECT_FALSE(files.flushToMedium(made.value));
  EXPECT_FALSE(files.close(made.value));
  EXPECT_EQ(contentOf("sub/image.rom.bak"), "image");
  EXPECT_TRUE(files.createNew(backup).failure) << "an existing file is never made again";
  EXPECT_EQ(contentOf("sub/image.rom.bak"), "image") << "and keeps its bytes";
  // The handle was closed above, so the flush has to report a failure instead of claiming that the
  // data reached the medium.
  EXPECT_TRUE(files.flushToMedium(made.value)) << "a closed handle";

  EXPECT_FALSE(files.remove(backup));
  EXPECT_FALSE(fs::exists(folder_ / "sub" / "image.rom.bak"));
  // Removing the same name again reports that it is missing, so a caller can tell a removal from
  // one that found nothing.
  EXPECT_EQ(failureName(files.remove(backup)), failureName(FileFailure::FileNotFound));
  EXPECT_TRUE(fs::exists(folder_ / "sub" / "image.rom")) << "only the named file goes";
}

}  // namespace
}  // namespace tindre::platform::windows
