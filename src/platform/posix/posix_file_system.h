#pragma once

#include <map>
#include <string>

#include "platform/backup_files.h"
#include "platform/file_system.h"

namespace tindre::platform::posix {

// The host's files under the one drive C, whose root is the host root and whose current directory
// is the process's working directory, reached as it is whatever its length or spelling. Each
// component that the user typed is looked up by its letters in any case, then by the short form
// of the stored names; a missing file is created as the user spelled it. No open waits; a device
// transfer that has to wait waits through the device wait, when one is set. Each handle remembers
// the host path it was opened under, so that a write can tell when that path has come to lead to
// another file.
class PosixFileSystem final : public FileSystem, public BackupFiles {
 public:
  // Null waits on the device alone.
  void setDeviceWait(DeviceWait* wait);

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

 private:
  void awaitReady(FileHandle handle, bool forWriting);
  FileResult<FileHandle> remembered(FileResult<FileHandle> opened, const std::string& path);

  std::map<FileHandle, std::string> hostPaths_;

  DeviceWait* deviceWait_ = nullptr;
};

}  // namespace tindre::platform::posix
