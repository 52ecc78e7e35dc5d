#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/file_channel.h"

namespace tindre {

// Where a creature's record lies against the end of its file. The editor lengthens a short file
// as it writes; a writer of the command line writes a record that is not wholly inside the file
// only when it was asked to lengthen it (--grow), and says so otherwise; the picker edits only a
// record wholly inside. The file's length comes from the open channel, never from the name, which
// may lead elsewhere by now.
struct RecordExtent {
  std::int16_t creature = 0;
  std::uint32_t offset = 0;    // of the record's byte 0, from the start of the file
  std::uint64_t fileSize = 0;  // when the extent was taken

  // The record of the creature in the file open on the channel; nothing on a device, which has
  // no end.
  static std::optional<RecordExtent> of(FileChannel& channels, std::int16_t channel,
                                        std::int16_t creature);
  // The record of the creature in a file of that length.
  static RecordExtent at(std::int16_t creature, std::uint64_t fileSize);
  // The last creature (up to 32767) whose record a file of that length holds wholly, or whose
  // record it holds any byte of; 0 for none.
  static std::int16_t lastWhollyInside(std::uint64_t fileSize);
  static std::int16_t lastTouched(std::uint64_t fileSize);

  // Every byte of the record lies before the end of the file, so writing it lengthens nothing.
  bool whollyInside() const;
  // Byte byteIndex (0..7) of the record is one the file holds.
  bool holdsByte(int byteIndex) const;
  // Why such a writer writes nothing, when it was not asked to lengthen the file: "the record of
  // creature 20000 at 0x4E0BD ends past the end of the file (131072 bytes); nothing written (--grow
  // lengthens the file)".
  std::string refusal() const;
  // Why the picker does not edit it: "creature 20000 lies past the end of the file (131072
  // bytes)".
  std::string pickerRefusal() const;
};

}  // namespace tindre
