#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backup_files.h"
#include "platform/file_system.h"

namespace tindre::platform::windows {

// The failure a Win32 error code stands for, whatever call gave it.
FileFailure failureOfWin32Error(std::uint32_t error);
// The failure a write that stopped with this error reports: none when the medium is full, which
// the count of bytes moved tells, as for a write that came up short.
std::optional<FileFailure> writeFailureOfWin32Error(std::uint32_t error);

// Windows's own files: the drive letters are the real drives and each drive's current directory
// is the one Windows keeps for it. Each typed component (code page 437 read as Unicode) is looked
// up in its directory's listing by the rule both platforms share; where no entry matches, the
// typed spelling goes to Windows, which reaches its own short names by it, and a missing file is
// made under it. A name in a drive's current directory is handed to Windows relative to that
// directory ("X:NAME", climbing with ".."), so the directory is reached as it is, whatever its
// length or the characters of its names. A last component that is a device name (CON, PRN, AUX,
// NUL, COM1..9, LPT1..9, CONIN$, CONOUT$, with any extension) is that device, in whatever directory
// it is named. A host path is UTF-8, as the command line's UTF-16 arguments were turned into.
class WindowsFileSystem final : public FileSystem, public BackupFiles {
 public:
  WindowsFileSystem() = default;
  // Closes what is still open.
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  char currentDrive() const override;
  std::optional<std::string> currentDirectory(char drive) const override;
  bool currentDirectoryCounts() const override;

  FileResult<FileHandle> open(const FileName& name, AccessCode access) override;
  FileResult<FileHandle> create(const FileName& name) override;
  std::optional<FileFailure> close(FileHandle handle) override;

  bool isCharacterDevice(FileHandle handle) override;
  bool setRawMode(FileHandle handle) override;

  Transfer readAt(FileHandle handle, std::uint32_t offset, std::span<char> bytes) override;
  Transfer writeAt(FileHandle handle, std::uint32_t offset, std::span<const char> bytes) override;
  std::optional<FileFailure> flushToMedium(FileHandle handle) override;
  FileResult<std::uint64_t> sizeOf(FileHandle handle) override;
  bool stillNamed(FileHandle handle) const override;
  std::string reachedPath(FileHandle handle) const override;
  std::optional<FileFailure> lockForWriting(FileHandle handle, std::uint32_t offset,
                                            std::uint32_t length) override;
  Transfer read(FileHandle handle, std::span<char> bytes) override;
  Transfer write(FileHandle handle, std::span<const char> bytes) override;

  // The backup's own.
  FileResult<FileHandle> createNew(const FileName& name) override;
  std::optional<FileFailure> remove(const FileName& name) override;

  // The patch's own.
  FileResult<NameKind> kindOfName(const std::string& hostPath) override;
  bool sameFile(const std::string& one, const std::string& other) override;
  FileResult<std::optional<FileHandle>> createExclusive(const std::string& hostPath) override;
  std::optional<FileFailure> replace(const std::string& from, const std::string& to) override;
  std::optional<FileFailure> discard(const std::string& hostPath) override;

  // A device transfer that has to wait also watches the keys (null: none): the console's input,
  // or a standard input redirected from a file, a pipe or a device, whose bytes are the keys.
  // breakTyped takes the keys that came in (a redirected input's once its bytes came, or it
  // ended) and says whether the break was among them; onBreak then ends the program.
  void breakDeviceWaitsWith(HANDLE keys, std::function<bool()> breakTyped,
                            std::function<void()> onBreak);

 private:
  bool isWaitable(FileHandle handle) const;
  Transfer deviceTransfer(HANDLE native, bool writing, void* data, DWORD length);
  bool awaitTransfer(HANDLE done);
  FileResult<FileHandle> openHostFile(const std::string& path, AccessCode access);
  FileResult<FileHandle> openPath(const FileName& name, std::uint32_t access,
                                  std::uint32_t disposition);
  FileResult<FileHandle> adopt(void* native, bool waitable, std::wstring path);
  void* nativeOf(FileHandle handle) const;

  // The Win32 handles, by FileHandle; a closed slot holds null and is used again. Beside each, the
  // path it was opened under, so that a write can tell when that path leads to another file.
  std::vector<void*> handles_;
  std::vector<std::wstring> paths_;
  std::vector<bool> waitable_;  // by FileHandle: transfers overlapped and breakable
  // How the keys' handle tells that keys came in.
  enum class KeyInput {
    Console,  // it is signalled
    Pipe,     // nothing signals it: its bytes are looked for now and then
    Always,   // a file or a device: a read never waits long
  };
  bool redirectedKeysCame() const;
  HANDLE keyboard_ = nullptr;
  KeyInput keyInput_ = KeyInput::Console;
  std::function<bool()> breakTyped_;
  std::function<void()> onBreak_;
};

}  // namespace tindre::platform::windows
