// --diff: the records that differ between two images, from both.
#include "cli/diff_command.h"

#include <algorithm>

#include "cli/shown_records.h"
#include "palette/colour_format.h"
#include "palette/palette_table.h"
#include "palette/record_extent.h"
#include "runtime/exit_status.h"
#include "runtime/run_time_error.h"
#include "text/message_text.h"

namespace tindre::cli {

using text::MessageText;

namespace {

constexpr std::int16_t lastCreature = 32767;
// A channel of its own lets both images stay open at once in the one FileChannel.
constexpr std::int16_t otherChannel = PaletteTable::imageChannel + 1;

// The last creature whose record the open file holds a byte of; a device has no end, and the
// whole table is read from it.
std::int16_t lastTouched(FileChannel& channels, std::int16_t channel) {
  const auto size = channels.length(channel);
  return size ? RecordExtent::lastTouched(*size) : lastCreature;
}

// The text of the failure of one of the two files.
int failed(const ShowOutput& output, const std::string& file, const RunTimeError& failure) {
  // Returns the status as well as printing, so that a catch block can report and leave in one
  // statement.
  output.err("tindre: " + MessageText::printable(file) + ": " + ShownRecords::reasonOf(failure) +
             "\n");
  return exitStatus::trouble;
}

}  // namespace

std::vector<RecordDifference> DiffCommand::differences(std::int16_t first,
                                                       const std::vector<RunRecord>& file,
                                                       const std::vector<RunRecord>& other) {
  std::vector<RecordDifference> found;
  // Stops at the shorter run, so neither vector is indexed beyond its size.
  for (std::size_t i = 0; i < std::min(file.size(), other.size()); ++i) {
    const RunRecord& a = file[i];
    const RunRecord& b = other[i];
    // The bytes alone are not enough: what lies past a file's end reads as zeros, so a missing
    // record would equal a stored one that is all zeros. Such a pair is reported with no colour
    // marked as changed.
    if (a.bytes == b.bytes && a.pastEnd == b.pastEnd) continue;
    // The position in the run gives the creature: with first 5, index 2 is creature 7.
    const auto creature = static_cast<std::int16_t>(first + static_cast<int>(i));
    RecordDifference difference{ShownRecords::of(creature, a), ShownRecords::of(creature, b), {}};
    // Each colour takes two bytes, so colour 2 is bytes 4 and 5. The stored bytes are compared
    // whole, so a difference in bit 15 alone also marks the colour as changed.
    for (std::size_t c = 0; c < ColourFormat::colourCount; ++c) {
      difference.changed[c] =
          a.bytes[2 * c] != b.bytes[2 * c] || a.bytes[2 * c + 1] != b.bytes[2 * c + 1];
    }
    found.push_back(difference);
  }
  return found;
}

std::string DiffCommand::json(const std::vector<RecordDifference>& differences,
                              const DiffArguments& arguments) {
  std::string text = "[";
  for (std::size_t i = 0; i < differences.size(); ++i) {
    const RecordDifference& difference = differences[i];
    std::string changed;
    for (std::size_t c = 0; c < ColourFormat::colourCount; ++c) {
      if (!difference.changed[c]) continue;
      // Every name after the first brings its own comma, so an empty list stays valid between the
      // brackets.
      changed += (changed.empty() ? "\"" : ",\"") + std::string(ColourFormat::names[c]) + "\"";
    }
    text += i == 0 ? "\n  " : ",\n  ";
    text += "{\"creature\":" + std::to_string(difference.file.creature) +
            ",\"offset\":" + std::to_string(difference.file.offset) + ",\"changed\":[" + changed +
            "],\"file\":" + PaletteJson::writeRecord(difference.file, arguments.file) +
            ",\"other\":" + PaletteJson::writeRecord(difference.other, arguments.other) + "}";
  }
  // An empty list closes on the same line, giving "[]", while otherwise the bracket stands on a
  // line of its own after the last object.
  return text + (differences.empty() ? "]\n" : "\n]\n");
}

int DiffCommand::run(const DiffArguments& arguments, platform::FileSystem& files,
                     ShowOutput output) {
  FileChannel channels(files);
  std::vector<RunRecord> fileRecords;
  std::vector<RunRecord> otherRecords;
  std::optional<CreatureRange> range;
  if (arguments.creatures) range = ShowCommand::parseCreatures(*arguments.creatures);
  std::int16_t last = 0;
  // Each file is opened, and later read, in its own try block, so that the message names the file
  // that failed.
  try {
    channels.openForReading(arguments.file, PaletteTable::imageChannel);
    last = lastTouched(channels, PaletteTable::imageChannel);
  } catch (const RunTimeError& failure) {
    return failed(output, arguments.file, failure);
  }
  try {
    channels.openForReading(arguments.other, otherChannel);
    // The larger of the two ends counts. If one file reaches creature 10 and the other 12, the run
    // is 1 to 12, and records found only in the longer file are compared too.
    last = std::max(last, lastTouched(channels, otherChannel));
  } catch (const RunTimeError& failure) {
    return failed(output, arguments.other, failure);
  }
  // When last is 0 neither file touches a record, so range stays empty, nothing is read and the
  // result is "no difference".
  if (!range && last > 0) range = CreatureRange{1, last};
  if (range) {
    try {
      fileRecords =
          PaletteTable(channels, PaletteTable::imageChannel).readRun(range->first, range->last);
    } catch (const RunTimeError& failure) {
      return failed(output, arguments.file, failure);
    }
    try {
      otherRecords = PaletteTable(channels, otherChannel).readRun(range->first, range->last);
    } catch (const RunTimeError& failure) {
      return failed(output, arguments.other, failure);
    }
  }
  const std::vector<RecordDifference> found =
      range ? differences(range->first, fileRecords, otherRecords)
            : std::vector<RecordDifference>{};
  std::string text;
  // JSON is written even when nothing differs, so a reader still gets an array; text output is
  // then empty.
  if (arguments.format == ShowFormat::Json) {
    text = json(found, arguments);
  } else if (!found.empty()) {
    // Differences are found only when range is set, so range->last has a value here. The line is
    // built from the end of the range, not from the last difference.
    const RecordLine line(range->last, output.swatches, output.depth);
    for (const RecordDifference& difference : found) {
      text += "< " + line.of(difference.file, difference.changed) + "\n> " +
              line.of(difference.other, difference.changed) + '\n';
    }
  }
  // A failed write outranks the comparison: the status is trouble whether or not records differed.
  if (!text.empty() && !output.out(text)) {
    output.err("tindre: standard output: write error\n");
    return exitStatus::trouble;
  }
  return found.empty() ? exitStatus::success : exitStatus::failure;
}

}  // namespace tindre::cli
