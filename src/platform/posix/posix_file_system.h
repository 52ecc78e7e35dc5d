#pragma once

#include "platform/file_system.h"

namespace tindre::platform::posix {

// The host's files under the one drive C, whose root is the host root and whose current directory
// is the process's working directory. Each component that the user typed is looked up without
// regard to the case of its letters; a missing file is created as the user spelled it.
class PosixFileSystem final : public FileSystem {
 public:
  char currentDrive() const override;
  std::optional<std::string> currentDirectory(char drive) const override;

  FileResult<FileHandle> open(const FileName& name, AccessCode access) override;
  FileResult<FileHandle> create(const FileName& name) override;
  FileResult<FileHandle> openHostPath(const std::string& path) override;
  std::optional<FileFailure> close(FileHandle handle) override;

  bool isCharacterDevice(FileHandle handle) override;
  bool setRawMode(FileHandle handle) override;

  Transfer readAt(FileHandle handle, std::uint32_t offset, std::span<char> bytes) override;
  Transfer writeAt(FileHandle handle, std::uint32_t offset, std::span<const char> bytes) override;
  Transfer read(FileHandle handle, std::span<char> bytes) override;
  Transfer write(FileHandle handle, std::span<const char> bytes) override;

  FileResult<FileHandle> createNew(const FileName& name) override;
  std::optional<FileFailure> flushToMedium(FileHandle handle) override;
  std::optional<FileFailure> remove(const FileName& name) override;
};

}  // namespace tindre::platform::posix
