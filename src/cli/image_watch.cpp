// The file system decorator that watches the image: host path, record reads and writes, backup.
#include "cli/image_watch.h"

#include <utility>

#include "cli/summary.h"
#include "console/entry_scanner.h"

namespace tindre::cli {

ImageWatch::ImageWatch(platform::FileSystem& inner, WatchSettings settings)
    : ForwardingFileSystem(inner), settings_(std::move(settings)) {}

std::optional<platform::FileName> ImageWatch::hostFileFor(std::string_view typed) {
  const bool given = isTypedAheadName(typed);
  // The summary names the file opened: the command line's, or the one typed in its place.
  if (!std::exchange(named_, true)) {
    account_.fileName = given ? *settings_.hostPath : std::string(typed);
  }
  if (!given) return std::nullopt;
  hostPathGiven_ = true;
  platform::FileName name;
  name.full = name.typed = std::string(typed);
  name.hostPath = *settings_.hostPath;
  return name;
}

// The name as the entry reads it back from the typed-ahead line, once; a name the user typed
// instead, after that line was refused, is an ordinary typed name.
bool ImageWatch::isTypedAheadName(std::string_view typed) const {
  if (!settings_.hostPath || hostPathGiven_) return false;
  return typed == settings_.typedName ||
         typed == EntryScanner::scanText(settings_.typedName, 0).value;
}

platform::FileResult<platform::FileHandle> ImageWatch::open(const platform::FileName& name,
                                                            platform::AccessCode access) {
  const auto opened = inner_.open(name, access);
  if (!opened.failure) {
    image_ = opened.value;
    imageReadOnly_ = access == platform::AccessCode::ReadOnly;
  }
  return opened;
}

platform::FileResult<platform::FileHandle> ImageWatch::create(const platform::FileName& name) {
  // The image the command line named was there a moment ago; it is not made again empty.
  if (settings_.hostPath && name.hostPath == *settings_.hostPath) {
    return {-1, platform::FileFailure::FileNotFound};
  }
  return inner_.create(name);
}

std::optional<platform::FileFailure> ImageWatch::close(platform::FileHandle handle) {
  if (isImage(handle)) image_.reset();
  return inner_.close(handle);
}

platform::Transfer ImageWatch::readAt(platform::FileHandle handle, std::uint32_t offset,
                                      std::span<char> bytes) {
  const platform::Transfer moved = inner_.readAt(handle, offset, bytes);
  if (isImage(handle) && !moved.failure) noteRead(offset, bytes, moved.value);
  return moved;
}

platform::Transfer ImageWatch::writeAt(platform::FileHandle handle, std::uint32_t offset,
                                       std::span<const char> bytes) {
  // An image open for reading only refuses the write anyway; a backup would only be left behind.
  if (isImage(handle) && !imageReadOnly_ && !backedUp(handle)) {
    const BackupOutcome& outcome = *account_.backup;
    if (outcome.failure) return {0, outcome.failure};
    return {0, {}};  // a full medium: the channel reports it as for its own write
  }
  const platform::Transfer moved = inner_.writeAt(handle, offset, bytes);
  if (isImage(handle) && !moved.failure) noteWrite(offset, bytes, moved.value);
  return moved;
}

void ImageWatch::noteRead(std::uint32_t offset, std::span<const char> bytes, std::size_t moved) {
  // The record is read byte by byte, once, before anything else is read or written.
  if (account_.recordShown() || bytes.size() != 1) return;
  if (account_.bytesRead == 0) account_.offset = offset;
  const auto byte = moved == 1 ? static_cast<std::uint8_t>(bytes[0]) : std::uint8_t{0};
  account_.before[account_.bytesRead] = account_.now[account_.bytesRead] = byte;
  ++account_.bytesRead;
  if (account_.recordShown()) recordChanged();
}

void ImageWatch::noteWrite(std::uint32_t offset, std::span<const char> bytes, std::size_t moved) {
  if (!account_.recordShown() || moved != bytes.size() || bytes.size() != 1) return;
  if (offset < account_.offset || offset >= account_.offset + 8) return;
  account_.now[offset - account_.offset] = static_cast<std::uint8_t>(bytes[0]);
  ++account_.bytesWritten;
  recordChanged();
}

void ImageWatch::recordChanged() {
  if (onFarewellChange_) {
    if (const auto farewell = Summary::signalLine(account_)) onFarewellChange_(*farewell);
  }
  if (onRecordChange_) onRecordChange_(account_);
}

bool ImageWatch::backedUp(platform::FileHandle handle) {
  if (!settings_.backup || !settings_.hostPath) return true;
  if (!account_.backup) account_.backup = Backup::make(inner_, handle, *settings_.hostPath);
  return !account_.backup->problem;
}

}  // namespace tindre::cli
