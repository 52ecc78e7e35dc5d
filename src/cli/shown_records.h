#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/show_command.h"
#include "files/file_channel.h"
#include "palette/palette_json.h"
#include "palette/palette_table.h"
#include "platform/vt/colour_depth.h"
#include "runtime/run_time_error.h"

namespace tindre::cli {

// Records read for a look at them, and the line --show prints for each, shared by the commands
// that print records: --show, --find, --diff.
class ShownRecords {
 public:
  // The records of the range from the file open on the channel, with one request (a device's
  // one by one); the file is only read.
  static std::vector<ShownRecord> read(FileChannel& channels, std::int16_t channel,
                                       CreatureRange range);
  // One record of a run as the table read it.
  static ShownRecord of(std::int16_t creature, const RunRecord& record);
  // What the host would say of a file it cannot give us: "No such file or directory".
  static std::string reasonOf(const RunTimeError& failure);
};

// The line of a record, laid out for the lines of a run: its numbers as wide as the run's last
// creature's, so that every line of the run lines up:
//   creature  7 at 0xAD75: BB 10 31 2A D3 7C 31 38  normal #DE2921 #8C8C52  shiny #9C31FF #8C0873
class RecordLine {
 public:
  RecordLine(std::int16_t lastCreature, bool swatches, platform::vt::ColourDepth depth);
  // The line without its end; each colour marked (0 normal 1 .. 3 shiny 2) is followed by '*'.
  std::string of(const ShownRecord& record, std::bitset<4> marked = {}) const;

 private:
  std::size_t numberWidth_;
  std::size_t offsetDigits_;
  bool swatches_;
  platform::vt::ColourDepth depth_;
};

}  // namespace tindre::cli
