/*
 * Wraps another platform::FileSystem and hands calls to it with arguments and results unchanged,
 * so a derived class writes only the operations it wants to alter. The one piece of state is the
 * reference to the wrapped object. Handles come from its open and create and go back to it as they
 * are, so a subclass that swaps handles in one method must translate them in the others too.
 */
#pragma once

#include "platform/file_system.h"

namespace tindre::testing {

// A file system that passes every call on; a test's decorator overrides what it changes.
class ForwardingFileSystem : public platform::FileSystem {
 public:
  // Keeps a reference and takes no ownership: the wrapped file system must outlive this object.
  explicit ForwardingFileSystem(platform::FileSystem& inner) : inner_(inner) {}

  char currentDrive() const override { return inner_.currentDrive(); }
  std::optional<std::string> currentDirectory(char drive) const override {
    return inner_.currentDirectory(drive);
  }
  bool currentDirectoryCounts() const override { return inner_.currentDirectoryCounts(); }

  platform::FileResult<platform::FileHandle> open(const platform::FileName& name,
                                                  platform::AccessCode access) override {
    return inner_.open(name, access);
  }
  platform::FileResult<platform::FileHandle> create(const platform::FileName& name) override {
    return inner_.create(name);
  }
  std::optional<platform::FileFailure> close(platform::FileHandle handle) override {
    return inner_.close(handle);
  }

  bool isCharacterDevice(platform::FileHandle handle) override {
    return inner_.isCharacterDevice(handle);
  }
  bool setRawMode(platform::FileHandle handle) override { return inner_.setRawMode(handle); }

  // Goes straight to the inner readAt and not through read below, so a decorator that counts or
  // fails reads has to override both; writeAt and write are separate in the same way.
  platform::Transfer readAt(platform::FileHandle handle, std::uint32_t offset,
                            std::span<char> bytes) override {
    return inner_.readAt(handle, offset, bytes);
  }
  platform::Transfer writeAt(platform::FileHandle handle, std::uint32_t offset,
                             std::span<const char> bytes) override {
    return inner_.writeAt(handle, offset, bytes);
  }
  std::optional<platform::FileFailure> flushToMedium(platform::FileHandle handle) override {
    return inner_.flushToMedium(handle);
  }
  platform::FileResult<std::uint64_t> sizeOf(platform::FileHandle handle) override {
    return inner_.sizeOf(handle);
  }
  bool stillNamed(platform::FileHandle handle) const override { return inner_.stillNamed(handle); }
  std::string reachedPath(platform::FileHandle handle) const override {
    return inner_.reachedPath(handle);
  }
  std::optional<platform::FileFailure> lockForWriting(platform::FileHandle handle,
                                                      std::uint32_t offset,
                                                      std::uint32_t length) override {
    return inner_.lockForWriting(handle, offset, length);
  }
  platform::Transfer read(platform::FileHandle handle, std::span<char> bytes) override {
    return inner_.read(handle, bytes);
  }
  platform::Transfer write(platform::FileHandle handle, std::span<const char> bytes) override {
    return inner_.write(handle, bytes);
  }

 protected:
  // Protected so that an override can still reach the real operation before or after its own
  // change.
  platform::FileSystem& inner_;
};

}  // namespace tindre::testing
