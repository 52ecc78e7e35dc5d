// The writing commands' one engine: every record read and checked, then written in place, into a
// patch, or nowhere; a summary line for each.
#include "cli/record_edits.h"

#include <algorithm>
#include <bitset>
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

// The records of the edits as they are before anything is written. One record is read as the
// editor reads it, told to the table's observers; several with one request for each run of
// consecutive creatures (the whole table in one), each run's lock taken at once.
std::vector<ReadRecord> readAll(PaletteTable& table, std::span<const RecordEdit> edits) {
  if (edits.size() == 1) return {readOne(table, edits.front().creature)};
  std::vector<ReadRecord> records;
  records.reserve(edits.size());
  for (std::size_t first = 0; first < edits.size();) {
    std::size_t end = first + 1;
    while (end < edits.size() && edits[end].creature == edits[end - 1].creature + 1) ++end;
    for (const RunRecord& record :
         table.readRunForWriting(edits[first].creature, edits[end - 1].creature)) {
      records.push_back({record.bytes});
    }
    first = end;
  }
  return records;
}

// The refusal of a record that is not wholly inside FILE, unless --grow.
std::optional<std::string> pastEndRefusal(FileChannel& channels, std::span<const RecordEdit> edits,
                                          const EditSettings& settings) {
  if (settings.grow) return std::nullopt;
  const std::optional<std::uint64_t> size = channels.length(PaletteTable::imageChannel);
  if (!size) return std::nullopt;  // a device has no end
  for (const RecordEdit& edit : edits) {
    const RecordExtent extent = RecordExtent::at(edit.creature, *size);
    if (!extent.whollyInside()) return settings.file + ": " + extent.refusal();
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
// changed, and the one a failure stopped at. When no record had a line, one says so. The lines
// go out in blocks: a whole table's are many.
class Report {
 public:
  Report(const EditSettings& settings, std::size_t records)
      : settings_(settings), every_(records == 1 && !settings.onlyChanges) {}
  ~Report() { writePending(); }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  void record(RecordAccount account, std::optional<std::string_view> tail, Undo undo,
              bool failed = false) {
    if (settings_.quiet || (!every_ && account.before == account.now && !failed)) return;
    account.fileName = settings_.file;
    account.recordShown = true;
    told_ = true;
    if (const auto line = Summary::line(account, tail)) pending_ += *line;
    if (undo != Undo::None && account.bytesWritten > 0) {
      pending_ += UndoLine::text(settings_.file, account.creature, account.before, settings_.undo,
                                 undo == Undo::SetGrow);
    }
    if (pending_.size() >= block) writePending();
  }
  // Everything told so far is written.
  void writePending() {
    if (!pending_.empty()) writeStandardError(pending_);
    pending_.clear();
  }

  // After the last record: silence would leave the user guessing whether anything ran.
  void finish() {
    writePending();
    if (settings_.quiet || told_) return;
    complain(settings_.file + ": nothing to change" +
             (settings_.patch ? " (the patch " + *settings_.patch + " changes nothing)" : ""));
  }

 private:
  static constexpr std::size_t block = 64 * 1024;
  const EditSettings& settings_;
  bool every_;
  bool told_ = false;
  std::string pending_;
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

// What one record's edit did in place, kept small: a whole table's are held until the flush.
struct Outcome {
  std::int16_t creature = 0;
  Bytes before{};
  Bytes now{};
  int bytesWritten = 0;
  // The file ends past the record once its bytes are written: its undo line needs no --grow.
  bool endsInside = true;
};

// The bytes of the edit that are written: those given, and with --load only those that change
// a byte the file holds (a byte past the end reads as 0 but is not there: it is written,
// lengthening the file).
std::bitset<8> bytesToWrite(const RecordEdit& edit, const Bytes& now,
                            std::optional<std::uint64_t> fileSize, const EditSettings& settings) {
  std::bitset<8> written;
  for (std::size_t k = 0; k < now.size(); ++k) {
    if (!edit.bytes[k]) continue;
    const bool inside =
        fileSize && RecordExtent::at(edit.creature, *fileSize).holdsByte(static_cast<int>(k));
    if (settings.onlyChanges && inside && now[k] == *edit.bytes[k]) continue;
    written.set(k);
  }
  return written;
}

// A record's one write that stopped part way (a medium that filled): the bytes it put in the file,
// from the first written on, are counted and shown as the file's.
void keepLanded(Outcome& outcome, const Bytes& now, std::bitset<8> written, std::size_t landed) {
  std::size_t k = 0;
  while (!written[k]) ++k;
  for (; k < now.size() && landed > 0; ++k, --landed) {
    outcome.now[k] = now[k];
    if (written[k]) ++outcome.bytesWritten;
  }
}

// The edits written in order. --load writes each record's changed bytes with one write and sends
// them all to the medium once, at the end; --set and --rgb write each byte with its own flushed
// write, as the editor does. A creature given twice starts from what its earlier edit left.
// Raises what stopped the writes; outcomes then ends with the record it stopped at.
void writeAll(PaletteTable& table, FileChannel& channels, std::span<const RecordEdit> edits,
              const std::vector<ReadRecord>& records, const EditSettings& settings,
              std::vector<Outcome>& outcomes) {
  std::vector<std::int32_t> lastOf(std::size_t{1} << 15, -1);  // creature -> its last outcome
  std::optional<std::uint64_t> fileSize = channels.length(PaletteTable::imageChannel);
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const RecordEdit& edit = edits[i];
    const std::int32_t earlier = lastOf[static_cast<std::size_t>(edit.creature)];
    const Bytes before = earlier < 0 ? records[i].before : outcomes[earlier].now;
    lastOf[static_cast<std::size_t>(edit.creature)] = static_cast<std::int32_t>(outcomes.size());
    outcomes.push_back({edit.creature, before, before, 0, true});
    Outcome& outcome = outcomes.back();
    const std::bitset<8> written = bytesToWrite(edit, before, fileSize, settings);
    const std::uint64_t recordEnd =
        std::uint64_t{PaletteTable::offsetOf(edit.creature)} + PaletteTable::recordSize;
    outcome.endsInside = !fileSize || *fileSize >= recordEnd;
    if (written.none()) continue;
    Bytes now = before;
    for (std::size_t k = 0; k < now.size(); ++k)
      if (written[k]) now[k] = *edit.bytes[k];
    if (settings.onlyChanges) {
      try {
        table.writeChanges(edit.creature, now, written);
      } catch (const RunTimeError&) {
        keepLanded(outcome, now, written, channels.lastWriteMoved());
        throw;
      }
      outcome.now = now;
      outcome.bytesWritten = static_cast<int>(written.count());
    } else {
      for (int k = 0; k < PaletteTable::recordSize; ++k) {
        if (!written[static_cast<std::size_t>(k)]) continue;
        table.writeByte(edit.creature, k, std::string(1, static_cast<char>(now[k])));
        outcome.now[k] = now[k];
        ++outcome.bytesWritten;
      }
    }
    if (fileSize) {
      std::size_t last = now.size() - 1;
      while (!written[last]) --last;
      *fileSize =
          std::max(*fileSize, std::uint64_t{PaletteTable::offsetOf(edit.creature)} + last + 1);
      outcome.endsInside = *fileSize >= recordEnd;
    }
  }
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
  const bool onDevice = channels.block(PaletteTable::imageChannel)->isDevice;
  std::vector<Outcome> outcomes;
  outcomes.reserve(edits.size());
  std::optional<std::uint16_t> failure;
  std::size_t failedAt = 0;  // the record the failure is told on
  const auto wroteAny = [&] {
    return std::any_of(outcomes.begin(), outcomes.end(),
                       [](const Outcome& outcome) { return outcome.bytesWritten > 0; });
  };
  try {
    writeAll(table, channels, edits, records, settings, outcomes);
  } catch (const RunTimeError& refusal) {
    if (outcomes.empty()) {  // nothing was written: the file's length could not be had
      complain(std::string(MessageCatalogue::messageOfError(refusal.code())));
      return exitStatus::failure;
    }
    failure = refusal.code();
    failedAt = outcomes.size() - 1;
  }
  try {
    // The records written before a failure are sent to the medium all the same.
    if (settings.onlyChanges && channels.block(PaletteTable::imageChannel) && wroteAny())
      table.flush();
    channels.closeAll();  // a single record is read back as the file holds it
  } catch (const RunTimeError& refusal) {
    if (!failure) {
      // A failed flush is the failure of the writes it was to make true: told on the last.
      failure = refusal.code();
      failedAt = outcomes.size() - 1;
      while (failedAt > 0 && outcomes[failedAt].bytesWritten == 0) --failedAt;
    }
    try {
      channels.closeAll();
    } catch (const RunTimeError&) {
    }
  }
  Report report(settings, edits.size());
  bool backupTold = false;
  const std::size_t told = failure ? failedAt + 1 : outcomes.size();
  for (std::size_t i = 0; i < told; ++i) {
    const Outcome& outcome = outcomes[i];
    const bool failedHere = failure && i == failedAt;
    RecordAccount account{"",
                          PaletteTable::offsetOf(outcome.creature),
                          outcome.creature,
                          outcome.before,
                          outcome.now,
                          true,
                          outcome.bytesWritten,
                          std::nullopt};
    if (const RecordAccount facts = fileFacts.account(); edits.size() == 1 && facts.recordShown) {
      account.file = facts.file;
      account.bytesWritten = facts.bytesWritten;
      if (facts.file.atEnd) account.now = facts.file.atEnd->bytes;
    }
    // The backup is made before the first write, and told once, on that record's line.
    if (backup && backup->outcome() && (outcome.bytesWritten > 0 || failedHere) &&
        !std::exchange(backupTold, true)) {
      account.backup = backup->outcome();
    }
    if (failedHere) {
      report.writePending();
      complain(std::string(MessageCatalogue::messageOfError(*failure)));
    }
    const Undo undo = onDevice ? Undo::None : outcome.endsInside ? Undo::Set : Undo::SetGrow;
    report.record(account, failedHere ? Summary::endMessage(*failure) : std::nullopt, undo,
                  failedHere);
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
