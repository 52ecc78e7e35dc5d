#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "account/backup.h"
#include "account/record_account.h"
#include "account/undo_line.h"
#include "files/file_channel.h"
#include "palette/palette_table.h"
#include "picker/picker_session.h"
#include "platform/backup_files.h"
#include "platform/file_system.h"
#include "platform/signal_line.h"

namespace tindre::picker {

// The image under the picker: opened once on channel 1, each creature's record read and written
// through the palette table (the backup before the first write of all, an account per creature
// for the summary), and refused where the record does not lie wholly inside the file.
class PickerImage final : public picker::RecordStore {
 public:
  // With backup, the image is copied beside it before the first write of all.
  PickerImage(platform::FileSystem& files, platform::BackupFiles& made, std::string file,
              bool backup);
  ~PickerImage() override;
  PickerImage(const PickerImage&) = delete;
  PickerImage& operator=(const PickerImage&) = delete;

  // Opens the image; the message for standard error when it cannot be.
  std::optional<std::string> open();

  std::variant<RecordBytes, std::string> read(std::int16_t creature) override;
  WriteOutcome write(std::int16_t creature, const RecordBytes& bytes) override;
  std::uint32_t offsetOf(std::int16_t creature) const override;

  // One summary line per creature written, in the order first written; the first creature's
  // line when nothing was written; after each written one, the undo line for that shell. Each
  // line tells the record as the file holds it now, and names why its last write failed, if it
  // did; endError is the message of what ended the run, if anything.
  std::vector<std::string> summaryLines(std::optional<std::string_view> endError,
                                        const PastedCommand& undo);
  // The lines a signal would end the run with now, each time a write changes them.
  void onSignalLineChange(std::function<void(const platform::SignalLine&)> observer) {
    onSignalLineChange_ = std::move(observer);
  }

 private:
  // A creature's palette table and the account of what it wrote, made at its first read.
  struct CreatureRecord {
    std::unique_ptr<RecordAccountant> accountant;
    std::unique_ptr<PaletteTable> table;
    std::optional<std::string> writeFailure;  // of the last write, when it failed
  };
  CreatureRecord& recordOf(std::int16_t creature);
  // A full medium gives the image's channel up (the bytes written stay): opened again, for a
  // write once there is room with the record to write locked; why not, when it cannot be.
  std::optional<std::string> reopenedAfterFullMedium(std::optional<std::int16_t> toWrite);
  // Why the record cannot be edited in the file as it is now, or nothing.
  std::optional<std::string> outsideTheFile(std::int16_t creature);
  // The record as the file holds it now, told to its account; what the account knows when it
  // cannot be read back.
  RecordBytes readBack(CreatureRecord& record);
  // The creatures the summary tells of: those written, or the first one shown.
  std::vector<std::int16_t> told() const;
  void tellSignalLine() const;

  std::string file_;
  FileChannel channels_;
  std::optional<BackupBeforeWrite> backup_;
  std::map<std::int16_t, CreatureRecord> records_;
  std::vector<std::int16_t> written_;  // in the order first written
  std::optional<std::int16_t> first_;
  std::function<void(const platform::SignalLine&)> onSignalLineChange_;
};

}  // namespace tindre::picker
