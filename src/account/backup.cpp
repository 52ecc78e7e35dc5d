// The backup beside the image: copied whole to the first free .bak name, flushed, or removed.
#include "account/backup.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tindre {
namespace {

using platform::FileFailure;
using platform::FileResult;

constexpr std::size_t chunkSize = 64 * 1024;
// Far more than anyone keeps; the row ends somewhere rather than looping over a full directory.
constexpr int lastSuffix = 9999;

platform::FileName hostName(const std::string& path) {
  platform::FileName name;
  name.full = name.typed = path;
  name.hostPath = path;
  return name;
}

}  // namespace

std::string madeFileFailureText(FileFailure failure) {
  switch (failure) {
    case FileFailure::FileNotFound:
    case FileFailure::PathNotFound:
      return "no such file or directory";
    case FileFailure::AccessDenied:
    case FileFailure::WriteProtected:
      return "permission denied";
    case FileFailure::NoDirectoryEntry:
      return "no room on the medium";
    case FileFailure::NoFreeHandle:
      return "too many files open";
    default:
      return "input/output error";
  }
}

namespace {

BackupOutcome refused(std::string name, FileFailure failure) {
  return {std::move(name), madeFileFailureText(failure), failure};
}

std::string nameInRow(std::string_view imageHostPath, int suffix) {
  const std::string base = std::string(imageHostPath) + ".bak";
  return suffix == 0 ? base : base + "." + std::to_string(suffix);
}

// The first name of the row, from the one with that suffix on (0 for FILE.bak itself), that
// nothing answers to; suffix is left at it. Whatever answers holds its name, readable or not, a
// file or not. A name that cannot be reached (too long for the host, for one) stops the search:
// every later name is longer still.
FileResult<std::string> freeNameFrom(platform::FileSystem& files, std::string_view imageHostPath,
                                     int& suffix) {
  for (; suffix <= lastSuffix; ++suffix) {
    std::string name = nameInRow(imageHostPath, suffix);
    const auto probe = files.open(hostName(name), platform::AccessCode::ReadOnly);
    if (!probe.failure) {
      files.close(probe.value);
      continue;
    }
    if (probe.failure == FileFailure::FileNotFound) return {std::move(name), {}};
    if (probe.failure == FileFailure::PathNotFound) return {std::move(name), probe.failure};
    // With no descriptor left no later name can be tried either.
    if (probe.failure == FileFailure::NoFreeHandle) return {std::move(name), probe.failure};
  }
  return {nameInRow(imageHostPath, 0), FileFailure::NoDirectoryEntry};
}

// Offsets are 32 bits wide: an image of more than 4 GiB cannot be copied whole.
constexpr std::uint64_t largestImage = std::uint64_t{1} << 32;

// A refusal that no host failure names: the channel reports it as a refused write, not as a full
// medium.
BackupOutcome tooLarge(std::string name) {
  return {std::move(name), "the image is too large to copy", FileFailure::Other};
}

// Copies every byte of the image, of the size it had when the copy began, holes kept; a problem,
// or nothing when all of it went.
std::optional<BackupOutcome> copyAll(platform::FileSystem& files, platform::FileHandle image,
                                     std::uint64_t size, platform::FileHandle copy,
                                     const std::string& name) {
  std::vector<char> buffer(chunkSize);
  for (std::uint64_t offset = 0; offset < size;) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize, size - offset));
    const auto at = static_cast<std::uint32_t>(offset);
    const platform::Transfer got = files.readAt(image, at, std::span<char>(buffer.data(), wanted));
    if (got.failure) return refused(name, *got.failure);
    if (got.value == 0) return std::nullopt;  // the image is shorter now: all of it is copied
    // A run of zeros is left unwritten in the fresh copy, which reads as zeros there: a sparse
    // image's holes stay holes where the host keeps them. The last run is written, so that the
    // copy ends where the image ends.
    const bool last = offset + got.value >= size;
    if (!last &&
        std::all_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.value),
                    [](char byte) { return byte == 0; })) {
      offset += got.value;
      continue;
    }
    const platform::Transfer put =
        files.writeAt(copy, at, std::span<const char>(buffer.data(), got.value));
    if (put.failure) return refused(name, *put.failure);
    if (put.value < got.value) return BackupOutcome{name, "no room on the medium", std::nullopt};
    offset += got.value;
  }
  return std::nullopt;
}

}  // namespace

BackupOutcome Backup::make(platform::FileSystem& files, platform::BackupFiles& made,
                           platform::FileHandle image, std::string_view imageHostPath) {
  // The size first: an image that cannot be copied whole is refused before anything is made.
  const FileResult<std::uint64_t> size = files.sizeOf(image);
  if (size.failure) return refused(nameInRow(imageHostPath, 0), *size.failure);
  if (size.value > largestImage) return tooLarge(nameInRow(imageHostPath, 0));
  FileResult<std::string> name;
  platform::FileName backupName;
  FileResult<platform::FileHandle> created{-1, FileFailure::Other};
  // A name that no file answers to can still be held, by a link to nowhere for one: the
  // exclusive create refuses it, and the next name is tried.
  for (int suffix = 0; created.failure == FileFailure::Other; ++suffix) {
    name = freeNameFrom(files, imageHostPath, suffix);
    if (name.failure == FileFailure::PathNotFound) {
      return {name.value, "no such name can be made there", name.failure};
    }
    if (name.failure) return refused(name.value, *name.failure);
    backupName = hostName(name.value);
    created = made.createNew(backupName);
  }
  if (created.failure) return refused(name.value, *created.failure);

  std::optional<BackupOutcome> problem =
      copyAll(files, image, size.value, created.value, name.value);
  if (!problem) {
    if (const auto failure = files.flushToMedium(created.value))
      problem = refused(name.value, *failure);
  }
  const auto closed = files.close(created.value);
  if (!problem && closed) problem = refused(name.value, *closed);
  if (problem) {
    made.remove(backupName);  // half a backup would be taken for the image as it was
    return *problem;
  }
  return {name.value, std::nullopt, std::nullopt};
}

BackupBeforeWrite::BackupBeforeWrite(platform::FileSystem& files, platform::BackupFiles& made,
                                     const FileChannel& channels, std::int16_t channel,
                                     std::string imageHostPath)
    : files_(files),
      made_(made),
      channels_(channels),
      channel_(channel),
      imageHostPath_(std::move(imageHostPath)) {}

std::optional<platform::Transfer> BackupBeforeWrite::beforeWrite(int) {
  const ChannelBlock* image = channels_.block(channel_);
  if (image->readOnly) return std::nullopt;
  if (!outcome_) outcome_ = Backup::make(files_, made_, image->handle, imageHostPath_);
  if (!outcome_->problem) return std::nullopt;
  // A short count of none tells the channel of a full medium, as for its own write.
  return platform::Transfer{0, outcome_->failure};
}

}  // namespace tindre
