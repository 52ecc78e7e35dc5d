#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "account/backup.h"
#include "palette/palette_table.h"

namespace tindre {

// What the summary says of the file beside the record.
struct FileFacts {
  bool told = false;       // the rest is known
  bool nameTyped = false;  // fileName holds code page 437 codes as typed, not a host path
  std::string hostPath;    // the host file reached; empty where the host does not tell
  bool onDevice = false;
  std::uint64_t sizeAtRead = 0;
  std::optional<RecordAtEnd> atEnd;
  RecordBytes written{};  // the record as this run's own writes left it
};

// What happened to the record, as the summary tells it.
struct RecordAccount {
  std::string fileName;      // the file as the user named it
  std::uint32_t offset = 0;  // of the record's byte 0, from the start of the file
  std::int16_t creature = 0;
  RecordBytes before{};
  RecordBytes now{};
  bool recordShown = false;  // read whole, so shown
  int bytesWritten = 0;
  std::optional<BackupOutcome> backup;
  // What the file itself says, where the palette table told it: how the name was given and the
  // host file it reached, whether that is a device, the length when the record was read, and the
  // record as the file holds it at the close (then `now` is read back, not the tool's own copy).
  FileFacts file{};
};

// Keeps the account from what the palette table tells, for the summary at the end and, each time
// it changes, for the line a signal would end the run with.
class RecordAccountant final : public PaletteObserver {
 public:
  // backup is null when none was asked for.
  explicit RecordAccountant(const BackupBeforeWrite* backup) : backup_(backup) {}

  RecordAccount account() const;
  // Told of the account once the record has been read whole and after each byte written to it.
  void onChange(std::function<void(const RecordAccount&)> observer) {
    onChange_ = std::move(observer);
  }

  void recordRead(const RecordRead& read) override;
  void byteWritten(int byteIndex, std::uint8_t byte) override;
  void recordAtEnd(const RecordAtEnd& end) override;

 private:
  void changed() const;

  const BackupBeforeWrite* backup_;
  RecordAccount account_;
  std::function<void(const RecordAccount&)> onChange_;
};

}  // namespace tindre
