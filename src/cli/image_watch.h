#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/backup.h"
#include "cli/forwarding_file_system.h"
#include "platform/farewell_line.h"
#include "platform/file_system.h"

namespace tindre::cli {

// What happened to the record, as the summary tells it.
struct RecordAccount {
  std::string fileName;      // the file as the user named it
  std::uint32_t offset = 0;  // of the record's byte 0, from the start of the file
  std::array<std::uint8_t, 8> before{};
  std::array<std::uint8_t, 8> now{};
  int bytesRead = 0;  // the record was shown once all eight were read
  int bytesWritten = 0;
  std::optional<BackupOutcome> backup;

  bool recordShown() const { return bytesRead == 8; }
};

struct WatchSettings {
  // The image as the command line named it: the first open of that name reaches this host path,
  // and it is never created.
  std::optional<std::string> hostPath;
  // The name typed ahead for it, as the prompt shows it.
  std::string typedName;
  // Copy the image beside it before its first write.
  bool backup = false;
};

// The file system under the editor's channel, watching the image: the record's reads and
// writes for the summary, the backup before the first write, the host path the command line gave.
// The editor opens one file, so the file it opens is the image. A device's transfers pass
// through: they have no offset to hold a record at, and a device is never backed up.
class ImageWatch final : public ForwardingFileSystem {
 public:
  ImageWatch(platform::FileSystem& inner, WatchSettings settings);

  const RecordAccount& account() const { return account_; }
  // Told of the account once the record has been read whole and after each byte written to it.
  void onRecordChange(std::function<void(const RecordAccount&)> observer) {
    onRecordChange_ = std::move(observer);
  }
  // Handed the summary line as a signal would end it, at the same moments, so that a run killed
  // between two writes still says which bytes are in the file.
  void onFarewellChange(std::function<void(const platform::FarewellLine&)> observer) {
    onFarewellChange_ = std::move(observer);
  }

  std::optional<platform::FileName> hostFileFor(std::string_view typed) override;
  platform::FileResult<platform::FileHandle> open(const platform::FileName& name,
                                                  platform::AccessCode access) override;
  platform::FileResult<platform::FileHandle> create(const platform::FileName& name) override;
  std::optional<platform::FileFailure> close(platform::FileHandle handle) override;
  platform::Transfer readAt(platform::FileHandle handle, std::uint32_t offset,
                            std::span<char> bytes) override;
  platform::Transfer writeAt(platform::FileHandle handle, std::uint32_t offset,
                             std::span<const char> bytes) override;

 private:
  bool isTypedAheadName(std::string_view typed) const;
  bool isImage(platform::FileHandle handle) const { return image_ && *image_ == handle; }
  void noteRead(std::uint32_t offset, std::span<const char> bytes, std::size_t moved);
  void noteWrite(std::uint32_t offset, std::span<const char> bytes, std::size_t moved);
  void recordChanged();
  // False when the backup was asked for and could not be made; then nothing may be written.
  bool backedUp(platform::FileHandle handle);

  WatchSettings settings_;
  bool hostPathGiven_ = false;
  bool named_ = false;
  std::optional<platform::FileHandle> image_;
  bool imageReadOnly_ = false;
  RecordAccount account_;
  std::function<void(const RecordAccount&)> onRecordChange_;
  std::function<void(const platform::FarewellLine&)> onFarewellChange_;
};

}  // namespace tindre::cli
