// The summary's account of the record, kept from what the palette table tells.
#include "account/record_account.h"

namespace tindre {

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
  account_.file.told = true;
  account_.file.nameTyped = read.nameTyped;
  account_.file.hostPath = std::string(read.hostPath);
  account_.file.onDevice = read.onDevice;
  account_.file.sizeAtRead = read.fileSize;
  account_.file.written = read.bytes;
  changed();
}

void RecordAccountant::byteWritten(int byteIndex, std::uint8_t byte) {
  account_.now[static_cast<std::size_t>(byteIndex)] = byte;
  account_.file.written[static_cast<std::size_t>(byteIndex)] = byte;
  ++account_.bytesWritten;
  changed();
}

void RecordAccountant::recordAtEnd(const RecordAtEnd& end) {
  if (!account_.recordShown) return;
  account_.file.atEnd = end;
  account_.now = end.bytes;  // the file's own bytes: another writer may have changed them
  changed();
}

void RecordAccountant::changed() const {
  if (onChange_) onChange_(account());
}

}  // namespace tindre
