// The writing commands' one engine: every record read and checked, then written in place, into a
// patch, or nowhere; a summary line for each.
#include "cli/record_edits.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "account/backup.h"
#include "account/summary.h"
#include "cli/patch_output.h"
#include "files/file_channel.h"
#include "palette/colour_format.h"
#include "palette/image_change.h"
#include "palette/palette_table.h"
#include "palette/record_extent.h"
#include "runtime/exit_status.h"
#include "runtime/message_catalogue.h"
#include "runtime/run_time_error.h"
#include "text/message_text.h"
#include "text/standard_streams.h"

namespace tindre::cli {

using text::complain;
using text::writeStandardError;

namespace {

using Bytes = std::array<std::uint8_t, 8>;

// A record as read before anything is written.
struct ReadRecord {
  Bytes before{};
};

ReadRecord readOne(PaletteTable& table, std::int16_t creature) {
  return {ColourFormat::bytesOf(table.readRecord(creature))};
}

std::vector<ReadRecord> readAll(PaletteTable& table, std::span<const RecordEdit> edits) {
  std::vector<ReadRecord> records;
  for (const RecordEdit& edit : edits) records.push_back(readOne(table, edit.creature));
  return records;
}

// The refusal of a record that is not wholly inside FILE, unless --grow.
std::optional<std::string> pastEndRefusal(FileChannel& channels, std::span<const RecordEdit> edits,
                                          const EditSettings& settings) {
  if (settings.grow) return std::nullopt;
  for (const RecordEdit& edit : edits) {
    const auto extent = RecordExtent::of(channels, PaletteTable::imageChannel, edit.creature);
    if (extent && !extent->whollyInside()) return settings.file + ": " + extent->refusal();
  }
  return std::nullopt;
}

Bytes edited(const Bytes& before, const RecordEdit& edit) {
  Bytes now = before;
  for (std::size_t k = 0; k < now.size(); ++k) now[k] = edit.bytes[k].value_or(before[k]);
  return now;
}

int changedCount(const Bytes& before, const Bytes& now) {
  int count = 0;
  for (std::size_t k = 0; k < before.size(); ++k) count += before[k] != now[k] ? 1 : 0;
  return count;
}

// What the undo line of a record takes: none (a dry run, a patch, a device, whose bytes are not put
// back by writing them again), --set, or --set --grow for a record the file still ends inside.
enum class Undo { None, Set, SetGrow };

// The summary line for each record and, after a write in place, the line that undoes it. A
// command of one record always has its line (but --load); of several, only the records that
// changed, and the one a failure stopped at. When no record had a line, one says so.
class Report {
 public:
  Report(const EditSettings& settings, std::size_t records)
      : settings_(settings), every_(records == 1 && !settings.onlyChanges) {}

  void record(RecordAccount account, std::optional<std::string_view> tail, Undo undo,
              bool failed = false) {
    if (settings_.quiet || (!every_ && account.before == account.now && !failed)) return;
    account.fileName = settings_.file;
    account.recordShown = true;
    told_ = true;
    if (const auto line = Summary::line(account, tail)) writeStandardError(*line);
    if (undo == Undo::None || account.bytesWritten == 0) return;
    writeStandardError(UndoLine::text(settings_.file, account.creature, account.before,
                                      settings_.undo, undo == Undo::SetGrow));
  }

  // After the last record: silence would leave the user guessing whether anything ran.
  void finish() const {
    if (settings_.quiet || told_) return;
    complain(settings_.file + ": nothing to change" +
             (settings_.patch ? " (the patch " + *settings_.patch + " changes nothing)" : ""));
  }

 private:
  const EditSettings& settings_;
  bool every_;
  bool told_ = false;
};

// FILE's bytes as the patch reads them, through the open channel, a piece at a time.
ImageChange::SourceReader readerOf(FileChannel& channels) {
  return [&channels, text = std::string()](std::uint64_t offset,
                                           std::span<std::uint8_t> bytes) mutable {
    text.resize(bytes.size());
    channels.readAt(PaletteTable::imageChannel, static_cast<std::int32_t>(offset + 1), text);
    const auto moved =
        static_cast<std::size_t>(channels.block(PaletteTable::imageChannel)->currentPosition -
                                 static_cast<std::int64_t>(offset));
    std::copy_n(text.begin(), moved, bytes.begin());
    return moved;
  };
}

// The patch of the edits, put in place as OUT; why not otherwise.
std::optional<std::string> writePatch(std::span<const RecordEdit> edits,
                                      std::span<const ReadRecord> records,
                                      const EditSettings& settings, FileChannel& channels,
                                      platform::FileSystem& files, platform::BackupFiles& made) {
  ImageChange change(channels.length(PaletteTable::imageChannel).value_or(0), readerOf(channels));
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const std::uint32_t offset = PaletteTable::offsetOf(edits[i].creature);
    // Only the bytes given are written, as in place: a kept byte past the end stays missing.
    for (std::size_t k = 0; k < edits[i].bytes.size(); ++k) {
      if (edits[i].bytes[k]) change.write(offset + k, records[i].before[k], *edits[i].bytes[k]);
    }
  }
  auto patch = PatchOutput::make(*PatchOutput::kindOf(*settings.patch), change);
  if (const auto* refusal = std::get_if<std::string>(&patch)) return *refusal;
  return PatchOutput::write(files, made, *settings.patch, std::get<0>(patch));
}

// A dry run or a patch: FILE is only read; a patch is made of the records and, for its
// checksums, FILE read in pieces.
int runWithoutWriting(std::span<const RecordEdit> edits, const EditSettings& settings,
                      platform::FileSystem& files, platform::BackupFiles& made) {
  std::vector<ReadRecord> records;
  FileChannel channels(files);
  try {
    PaletteTable table(channels, PaletteTable::imageChannel);
    channels.openForReading(settings.file, PaletteTable::imageChannel);
    records = readAll(table, edits);
    if (const auto refusal = pastEndRefusal(channels, edits, settings)) {
      complain(*refusal);
      return exitStatus::failure;
    }
    if (settings.patch && channels.block(PaletteTable::imageChannel)->isDevice) {
      complain(settings.file + ": a device has no content to make a patch of");
      return exitStatus::failure;
    }
    if (settings.patch) {
      if (const auto problem = writePatch(edits, records, settings, channels, files, made)) {
        complain(*settings.patch + ": " + *problem);
        return exitStatus::failure;
      }
    }
    channels.closeAll();
  } catch (const RunTimeError& failure) {
    complain(settings.file + ": " + std::string(MessageCatalogue::messageOfError(failure.code())));
    return exitStatus::failure;
  }
  // Each record's line, told once the patch is in place: a patch that fails changes nothing.
  Report report(settings, edits.size());
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const Bytes now = edited(records[i].before, edits[i]);
    const int changes = changedCount(records[i].before, now);
    report.record({"", PaletteTable::offsetOf(edits[i].creature), edits[i].creature,
                   records[i].before, now, true, 0, std::nullopt},
                  settings.dryRun
                      ? "dry run: " + std::to_string(changes) + " would change"
                      : std::to_string(changes) + " changed in the patch " + *settings.patch,
                  Undo::None);
  }
  report.finish();
  return 0;
}

int runInPlace(std::span<const RecordEdit> edits, const EditSettings& settings,
               platform::FileSystem& files, platform::BackupFiles& made) {
  // FILE is the name the channel is opened with, and the host path it stands for.
  FileChannel channels(files);
  channels.setAlias(settings.file, settings.file);
  PaletteTable table(channels, PaletteTable::imageChannel);
  std::optional<BackupBeforeWrite> backup;
  if (settings.backup) {
    backup.emplace(files, made, channels, PaletteTable::imageChannel, settings.file);
    table.addObserver(*backup);
  }
  // What the file says of a single record (the host file reached, its length, the record read
  // back at the close) comes from the table, as for the editor.
  RecordAccountant fileFacts(nullptr);
  if (edits.size() == 1) table.addObserver(fileFacts);
  std::vector<ReadRecord> records;
  try {
    channels.open(settings.file, PaletteTable::imageChannel, FileChannel::noRecordLength,
                  FileChannel::byteAddressedMode);
    records = readAll(table, edits);
    if (const auto refusal = pastEndRefusal(channels, edits, settings)) {
      complain(*refusal);
      return exitStatus::failure;
    }
  } catch (const RunTimeError& failure) {
    complain(std::string(MessageCatalogue::messageOfError(failure.code())));
    return exitStatus::failure;
  }
  Report report(settings, edits.size());
  const bool onDevice = channels.block(PaletteTable::imageChannel)->isDevice;
  std::optional<std::uint16_t> failure;
  bool backupTold = false;
  for (std::size_t i = 0; i < edits.size() && !failure; ++i) {
    const RecordEdit& edit = edits[i];
    RecordAccount account{"",
                          PaletteTable::offsetOf(edit.creature),
                          edit.creature,
                          records[i].before,
                          records[i].before,
                          true,
                          0,
                          std::nullopt};
    // The file's end once this record's bytes are written, where it has one.
    std::optional<std::uint64_t> endAfter;
    try {
      // The table tells its observers (the backup first) of the writes to the record it read
      // last, so each record is read again just before its writes.
      if (edits.size() > 1) account.before = account.now = readOne(table, edit.creature).before;
      const auto extent = RecordExtent::of(channels, PaletteTable::imageChannel, edit.creature);
      if (extent) endAfter = extent->fileSize;
      for (int k = 0; k < 8; ++k) {
        if (!edit.bytes[k]) continue;
        // A byte past the end reads as 0 but is not there: it is written, lengthening the file.
        const bool inside = extent && extent->holdsByte(k);
        if (settings.onlyChanges && inside && account.now[k] == *edit.bytes[k]) continue;
        table.writeByte(edit.creature, k, std::string(1, static_cast<char>(*edit.bytes[k])));
        account.now[k] = *edit.bytes[k];
        ++account.bytesWritten;
        if (endAfter) endAfter = std::max<std::uint64_t>(*endAfter, account.offset + k + 1);
      }
      if (i + 1 == edits.size()) channels.closeAll();
    } catch (const RunTimeError& refusal) {
      failure = refusal.code();
      try {
        channels.closeAll();  // the record is read back as the file holds it
      } catch (const RunTimeError&) {
      }
    }
    if (const RecordAccount told = fileFacts.account(); edits.size() == 1 && told.recordShown) {
      account.file = told.file;
      if (told.file.atEnd) account.now = told.file.atEnd->bytes;
    }
    // The backup is made before the first write, and told once, on that record's line.
    if (backup && backup->outcome() && !std::exchange(backupTold, true)) {
      account.backup = backup->outcome();
    }
    if (failure) complain(std::string(MessageCatalogue::messageOfError(*failure)));
    const Undo undo =
        onDevice ? Undo::None
        : endAfter && *endAfter < std::uint64_t{account.offset} + account.before.size()
            ? Undo::SetGrow
            : Undo::Set;
    report.record(account,
                  failure ? Summary::endMessage(*failure) : std::optional<std::string_view>{}, undo,
                  failure.has_value());
  }
  report.finish();
  return failure ? exitStatus::failure : 0;
}

}  // namespace

EditSettings RecordEdits::settingsOf(const Invocation& invocation, const PastedCommand& undo) {
  return {invocation.file.value_or(""),
          invocation.backup,
          invocation.grow,
          invocation.quiet,
          invocation.dryRun,
          invocation.patch,
          undo};
}

int RecordEdits::run(std::span<const RecordEdit> edits, const EditSettings& settings,
                     platform::FileSystem& files, platform::BackupFiles& made) {
  if (settings.dryRun || settings.patch) return runWithoutWriting(edits, settings, files, made);
  return runInPlace(edits, settings, files, made);
}

}  // namespace tindre::cli
