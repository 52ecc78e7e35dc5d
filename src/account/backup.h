#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_channel.h"
#include "palette/palette_table.h"
#include "platform/backup_files.h"
#include "platform/file_system.h"

namespace tindre {

struct BackupOutcome {
  std::string name;  // the backup's host path, made or tried
  // Why it was not made; nothing when the whole image is in it and on the medium.
  std::optional<std::string> problem;
  // How a write refused for it tells the file channel: a short count (a full medium) or a failure.
  std::optional<platform::FileFailure> failure;
};

// The words for a host's failure on a file made beside the image (the backup, the patch).
std::string madeFileFailureText(platform::FileFailure failure);

// Copies an open image, whole, to the first free name of FILE.bak, FILE.bak.1, FILE.bak.2, ...
// beside it. An existing file is never written over; a copy that cannot be finished is removed.
class Backup {
 public:
  static BackupOutcome make(platform::FileSystem& files, platform::BackupFiles& made,
                            platform::FileHandle image, std::string_view imageHostPath);
};

// The backup made before the record's first write, as the palette table tells of it. When it
// cannot be made, the write is refused, and nothing of the record is written. An image open for
// reading only is not backed up: its write is refused anyway, and a backup would only be left
// behind.
class BackupBeforeWrite final : public PaletteObserver {
 public:
  BackupBeforeWrite(platform::FileSystem& files, platform::BackupFiles& made,
                    const FileChannel& channels, std::int16_t channel, std::string imageHostPath);

  // Nothing until a write was asked for.
  const std::optional<BackupOutcome>& outcome() const { return outcome_; }

  std::optional<platform::Transfer> beforeWrite(int byteIndex) override;

 private:
  platform::FileSystem& files_;
  platform::BackupFiles& made_;
  const FileChannel& channels_;
  std::int16_t channel_;
  std::string imageHostPath_;
  std::optional<BackupOutcome> outcome_;
};

}  // namespace tindre
