#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "files/file_channel.h"
#include "palette/palette_record.h"
#include "platform/file_system.h"

namespace tindre {

// The record as the table read it whole.
struct RecordRead {
  std::string_view fileName;  // the file as the user named it
  std::int16_t creature = 0;
  std::uint32_t offset = 0;    // 0-based, of the record's byte 0
  RecordBytes bytes{};         // bytes the file lacks read as code 0
  bool nameTyped = false;      // fileName was typed (code page 437 codes), not a host path
  std::string_view hostPath;   // the host's own path of the file reached; empty where unknown
  bool onDevice = false;       // a device: no offset holds the record, and it has no length
  std::uint64_t fileSize = 0;  // when the record was read
};

// The record as the file holds it when its channel is closed: read back, so that what the
// summary shows is the file's, not the tool's own copy.
struct RecordAtEnd {
  RecordBytes bytes{};
  std::uint64_t fileSize = 0;
  bool stillNamed = true;  // the name still leads to the file (not replaced or removed meanwhile)
};

// One record of a run of them read at once: its bytes (those the file lacks read as code 0), and
// whether the file ends before its last byte.
struct RunRecord {
  RecordBytes bytes{};
  bool pastEnd = false;
};

// What the table tells of its record, in the order it happens: read whole, then for each byte
// the prompt that asks for it, the moment before its write, and the byte in the file; last, the
// record as the file holds it when its channel closes (never of a device, whose bytes a read
// would take). Nothing is told of a transfer that failed.
class PaletteObserver {
 public:
  virtual ~PaletteObserver() = default;

  virtual void recordRead(const RecordRead& read) { (void)read; }
  virtual void promptFor(int byteIndex) { (void)byteIndex; }
  // A refusal to stand in place of the write, as the file system would have answered it; the
  // write then fails as such a write fails. Nothing lets the write go.
  virtual std::optional<platform::Transfer> beforeWrite(int byteIndex) {
    (void)byteIndex;
    return std::nullopt;
  }
  virtual void byteWritten(int byteIndex, std::uint8_t byte) {
    (void)byteIndex;
    (void)byte;
  }
  virtual void recordAtEnd(const RecordAtEnd& end) { (void)end; }
};

// Where the ROM image keeps the palette records, and the record's reads and writes over one
// channel: one 8-byte record per creature, creatures numbered from 1, record 1 at offset 0xAD45.
class PaletteTable {
 public:
  static constexpr std::int32_t firstPosition = 44358;  // 1-based: offset 0xAD45
  static constexpr int recordSize = 8;
  // The channel every action opens the image on.
  static constexpr std::int16_t imageChannel = 1;

  // The 1-based file position of byte byteIndex (0..7) of the creature's record.
  static std::int32_t positionOf(std::int16_t creature, int byteIndex);
  // The 0-based offset of the record's byte 0 from the start of the file, as it is shown.
  static std::uint32_t offsetOf(std::int16_t creature);

  PaletteTable(FileChannel& channels, std::int16_t channel);
  ~PaletteTable();
  PaletteTable(const PaletteTable&) = delete;
  PaletteTable& operator=(const PaletteTable&) = delete;

  std::int16_t channel() const { return channel_; }
  // Told of everything from now on, after the observers added before it.
  void addObserver(PaletteObserver& observer) { observers_.push_back(&observer); }

  // Eight one-byte reads in file order; bytes past the end of the file read as code 0. A channel
  // that may write holds the record's write lock from here until it is closed.
  PaletteRecord readRecord(std::int16_t creature);
  // The records of creatures first..last (first <= last) for a look at them: one request for the
  // whole run on a file, the records one by one as readRecord reads them on a device, whose
  // transfers have no position. Tells nobody: no record of an edit was read.
  std::vector<RunRecord> readRun(std::int16_t first, std::int16_t last);
  // The same run read to be written: a channel that may write holds the lock of all of it, taken
  // at once, from here until it is closed. Tells nobody.
  std::vector<RunRecord> readRunForWriting(std::int16_t first, std::int16_t last);
  // The value prompt for byte byteIndex of the record read is about to ask.
  void promptFor(int byteIndex);
  // Writes the one-character text as byte byteIndex of the creature's record, and nothing else.
  void writeByte(std::int16_t creature, int byteIndex, std::string_view byteText);
  // Writes the bytes marked changed with one positioned write, from the first of them to the last
  // (those between as bytes holds them, which is as the file holds them), and leaves them for
  // flush: a batch of records reaches the medium at once. The observers are asked before it
  // whichever record it is (a backup comes before the file's first write), and told of each
  // changed byte of the record read whole.
  void writeChanges(std::int16_t creature, const RecordBytes& bytes, std::bitset<8> changed);
  // Sends every write so far through to the medium.
  void flush();
  // The record read whole, as the file holds it now (read back in one read), with the file's
  // length and whether its name still reaches it; nothing on a device, before the record was
  // read, or when it cannot be read back.
  std::optional<RecordAtEnd> readBack();

 private:
  PaletteRecord readBytes(std::int16_t creature);
  bool told(std::int16_t creature, std::string_view byteText) const;
  void tellRecordAtEnd();

  FileChannel& channels_;
  std::int16_t channel_;
  std::vector<PaletteObserver*> observers_;
  std::optional<std::int16_t> read_;  // the creature whose record was read whole, when told
};

}  // namespace tindre
