// The summary's account of the record, kept from what the palette table tells.
#include "cli/record_account.h"

namespace tindre::cli {

RecordAccount RecordAccountant::account() const {
  RecordAccount account = account_;
  if (backup_) account.backup = backup_->outcome();
  return account;
}

void RecordAccountant::recordRead(const RecordRead& read) {
  // The first record read is the one the run shows and writes.
  if (account_.recordShown) return;
  account_.fileName = std::string(read.fileName);
  account_.offset = read.offset;
  account_.creature = read.creature;
  account_.before = account_.now = read.bytes;
  account_.recordShown = true;
  changed();
}

void RecordAccountant::byteWritten(int byteIndex, std::uint8_t byte) {
  account_.now[static_cast<std::size_t>(byteIndex)] = byte;
  ++account_.bytesWritten;
  changed();
}

void RecordAccountant::changed() const {
  if (onChange_) onChange_(account());
}

}  // namespace tindre::cli
