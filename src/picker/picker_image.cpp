// The picker's records in the image: the palette table's reads and writes, the backup, the
// accounts the summary tells.
#include "picker/picker_image.h"

#include <algorithm>

#include "account/summary.h"
#include "palette/record_extent.h"
#include "runtime/message_catalogue.h"
#include "runtime/run_time_error.h"

namespace tindre::picker {
namespace {

std::string messageOf(const RunTimeError& failure) {
  return std::string(MessageCatalogue::messageOfError(failure.code()));
}

}  // namespace

// The body uses file_ because the parameter has been moved from by then. Without a backup backup_
// stays empty, and recordOf then hands the accountant a null pointer. The image itself is opened
// by open.
PickerImage::PickerImage(platform::FileSystem& files, platform::BackupFiles& made, std::string file,
                         bool backup)
    : file_(std::move(file)), channels_(files) {
  channels_.setAlias(file_, file_);
  if (backup) backup_.emplace(files, made, channels_, PaletteTable::imageChannel, file_);
}

PickerImage::~PickerImage() = default;

std::optional<std::string> PickerImage::open() {
  try {
    channels_.open(file_, PaletteTable::imageChannel, FileChannel::noRecordLength,
                   FileChannel::byteAddressedMode);
  } catch (const RunTimeError& failure) {
    return messageOf(failure);
  }
  // Asked after the open, since the channel has a block to look at only while it is open.
  if (channels_.block(PaletteTable::imageChannel)->isDevice)
    return "a device holds no records to pick";
  return std::nullopt;
}

// Makes the creature's table and accountant at the first call and keeps them, so the account adds
// up over all its reads and writes. The table holds the accountant by pointer, so the accountant
// must stay where it is while the table uses it.
PickerImage::CreatureRecord& PickerImage::recordOf(std::int16_t creature) {
  CreatureRecord& v = records_[creature];
  if (!v.table) {
    v.accountant = std::make_unique<RecordAccountant>(backup_ ? &*backup_ : nullptr);
    v.table = std::make_unique<PaletteTable>(channels_, PaletteTable::imageChannel);
    // Added before the accountant because the table tells its observers in the order they were
    // added: the backup is asked about a write first.
    if (backup_) v.table->addObserver(*backup_);
    v.table->addObserver(*v.accountant);
  }
  return v;
}

// Gives the reason not to edit the record, or nothing when it lies wholly inside. A failure to get
// the length also counts as a reason.
std::optional<std::string> PickerImage::outsideTheFile(std::int16_t creature) {
  try {
    const auto extent = RecordExtent::of(channels_, PaletteTable::imageChannel, creature);
    if (!extent || extent->whollyInside()) return std::nullopt;
    return extent->pickerRefusal();
  } catch (const RunTimeError& failure) {
    return messageOf(failure);
  }
}

std::variant<RecordBytes, std::string> PickerImage::read(std::int16_t creature) {
  if (auto refusal = reopenedAfterFullMedium(std::nullopt)) return std::move(*refusal);
  // Must come before the read: readRecord gives missing bytes as code 0, which would look like
  // real bytes of the record.
  if (auto outside = outsideTheFile(creature)) return std::move(*outside);
  try {
    const PaletteRecord record = recordOf(creature).table->readRecord(creature);
    RecordBytes bytes{};
    for (std::size_t k = 0; k < bytes.size(); ++k)
      bytes[k] = static_cast<std::uint8_t>(record.bytes[k][0]);
    // The first record read successfully is remembered for told, which falls back on it while
    // nothing has been written.
    if (!first_) {
      first_ = creature;
      tellSignalLine();
    }
    return bytes;
  } catch (const RunTimeError& failure) {
    return messageOf(failure);
  }
}

// Returns what this one write did: its failure if any, the bytes it wrote, and the record as the
// file now holds it. A failure to reopen or a record outside the file stops it before the first
// byte.
WriteOutcome PickerImage::write(std::int16_t creature, const RecordBytes& bytes) {
  CreatureRecord& record = recordOf(creature);
  // The account counts over the whole run, so the difference gives this write's share: 8 before
  // and 11 after means 3 bytes.
  const int writtenBefore = record.accountant->account().bytesWritten;
  WriteOutcome outcome;
  outcome.failure = reopenedAfterFullMedium(creature);
  // The file may have been cut short since the record was read.
  if (!outcome.failure) outcome.failure = outsideTheFile(creature);
  if (!outcome.failure) {
    try {
      // One byte at a time, all eight whether changed or not. A refusal ends the loop with the
      // earlier bytes already in the file, which is why the record is read back after a failure
      // too.
      for (int k = 0; k < PaletteTable::recordSize; ++k)
        record.table->writeByte(creature, k, std::string(1, static_cast<char>(bytes[k])));
    } catch (const RunTimeError& refusal) {
      outcome.failure = messageOf(refusal);
    }
  }
  // Set on success as well, so a later write that goes through clears an earlier failure from the
  // summary.
  record.writeFailure = outcome.failure;
  outcome.bytesWritten = record.accountant->account().bytesWritten - writtenBefore;
  outcome.inFile = readBack(record);
  // Each creature is listed once, in the order of first writes, and not while no byte of it has
  // been written.
  if (std::find(written_.begin(), written_.end(), creature) == written_.end() &&
      record.accountant->account().bytesWritten > 0)
    written_.push_back(creature);
  tellSignalLine();
  return outcome;
}

// Does nothing while the channel is open. Closing it dropped the record's lock, so a write, which
// is not preceded by a new readRecord here, must take the lock again.
std::optional<std::string> PickerImage::reopenedAfterFullMedium(
    std::optional<std::int16_t> toWrite) {
  if (channels_.block(PaletteTable::imageChannel)) return std::nullopt;
  if (auto refusal = open()) return refusal;
  if (!toWrite) return std::nullopt;  // a read locks its record itself
  const std::int16_t creature = *toWrite;
  try {
    channels_.lockForWriting(PaletteTable::imageChannel, PaletteTable::positionOf(creature, 0),
                             PaletteTable::recordSize);
  } catch (const RunTimeError& failure) {
    // Closed again so that the next call finds no block and retries both open and lock; left open,
    // the next write would go ahead without the lock.
    channels_.closeAll();
    return messageOf(failure);
  }
  return std::nullopt;
}

// Hands the record just read to the accountant, so that later accounts show the file's state. When
// nothing can be read back, the account's own copy of the written bytes stands in.
RecordBytes PickerImage::readBack(CreatureRecord& record) {
  if (const std::optional<RecordAtEnd> now = record.table->readBack()) {
    record.accountant->recordAtEnd(*now);
    return now->bytes;
  }
  return record.accountant->account().file.written;
}

std::uint32_t PickerImage::offsetOf(std::int16_t creature) const {
  return PaletteTable::offsetOf(creature);
}

std::vector<std::string> PickerImage::summaryLines(std::optional<std::string_view> endError,
                                                   const PastedCommand& undo) {
  std::vector<std::string> lines;
  for (const std::int16_t creature : told()) {
    CreatureRecord& record = records_.at(creature);
    // Before the account is taken, so that the line tells of the file as it is now.
    readBack(record);
    const RecordAccount account = record.accountant->account();
    // The write's failure first, as --set names it, then what ended the run.
    std::optional<std::string> errors = record.writeFailure;
    // Both are kept, joined by "; ". The run's error goes on the line of each creature told.
    if (endError) errors = errors ? *errors + "; " + std::string(*endError) : std::string(*endError);
    if (auto line = Summary::line(account, errors)) lines.push_back(std::move(*line));
    // An undo line makes sense only where bytes were written and the file can take the old ones
    // back.
    if (account.bytesWritten == 0 || account.file.onDevice) continue;
    lines.push_back(
        UndoLine::text(file_, creature, account.before, undo, Summary::undoNeedsGrow(account)));
  }
  return lines;
}

// The creatures written, or else the first one read, or none. After reading 5 and writing 7, only
// 7 is told.
std::vector<std::int16_t> PickerImage::told() const {
  std::vector<std::int16_t> creatures = written_;
  if (creatures.empty() && first_) creatures.push_back(*first_);
  return creatures;
}

// Rebuilt from the accounts after the first read and after each write. With 3, 7 and 9 written,
// the lines of 3 and 7 go in front of the text that 9's line has before the cause.
void PickerImage::tellSignalLine() const {
  const std::vector<std::int16_t> told = this->told();
  if (!onSignalLineChange_ || told.empty()) return;
  // The creatures written before the last one as whole lines, the last one naming the signal.
  std::string before;
  for (std::size_t i = 0; i + 1 < told.size(); ++i) {
    if (auto line = Summary::line(records_.at(told[i]).accountant->account(), std::nullopt))
      before += *line;
  }
  if (auto last = Summary::signalLine(records_.at(told.back()).accountant->account())) {
    last->beforeCause = before + last->beforeCause;
    onSignalLineChange_(*last);
  }
}

}  // namespace tindre::picker
