// --find: the records that hold a colour, or one near it.
#include "cli/find_command.h"

#include <cstdlib>
#include <vector>

#include "cli/shown_records.h"
#include "palette/colour_format.h"
#include "palette/palette_json.h"
#include "palette/palette_table.h"
#include "palette/record_extent.h"
#include "runtime/exit_status.h"
#include "runtime/run_time_error.h"
#include "text/message_text.h"

namespace tindre::cli {

using text::MessageText;

namespace {

constexpr std::int16_t lastCreature = 32767;

bool holds(const RunRecord& record, const FindArguments& arguments) {
  // This holds for creatures named on the command line too: one past the end is passed over, not
  // reported as an error.
  if (record.pastEnd) return false;
  for (std::size_t c = 0; c < ColourFormat::colourCount; ++c) {
    // Two bytes make one colour, so colour 3 comes from bytes 6 and 7. One match is enough for the
    // record.
    const std::uint16_t value = ColourFormat::valueOf(record.bytes[2 * c], record.bytes[2 * c + 1]);
    if (FindCommand::matches(value, arguments.colour, arguments.near)) return true;
  }
  return false;
}

}  // namespace

bool FindCommand::matches(std::uint16_t stored, std::uint16_t wanted, int near) {
  // Shifts of 0, 5 and 10 bring each 5-bit channel down in turn, so bit 15 is never compared. For
  // stored 0x0423 and wanted 0x0421 the channels are 3, 1, 1 and 1, 1, 1: the lowest differs by 2,
  // which matches with near 2 but not with near 1.
  for (int shift = 0; shift <= 10; shift += 5) {
    const int a = (stored >> shift) & 0x1F;
    const int b = (wanted >> shift) & 0x1F;
    // Channels are judged separately and their distances are not added up; near 0 asks for
    // equality.
    if (std::abs(a - b) > near) return false;
  }
  return true;
}

int FindCommand::run(const FindArguments& arguments, platform::FileSystem& files,
                     ShowOutput output) {
  std::vector<ShownRecord> found;
  std::int16_t last = 0;
  try {
    FileChannel channels(files);
    channels.openForReading(arguments.file, PaletteTable::imageChannel);
    std::optional<CreatureRange> range;
    if (arguments.creatures) {
      range = ShowCommand::parseCreatures(*arguments.creatures);
    } else {
      // A device has no end: the whole table is read from it.
      const auto size = channels.length(PaletteTable::imageChannel);
      last = size ? RecordExtent::lastWhollyInside(*size) : lastCreature;
      // With no whole record in the file, range stays empty, nothing is read and the search ends
      // as one without a match.
      if (last > 0) range = CreatureRange{1, last};
    }
    if (range) {
      // Creatures given on the command line leave last at 0 until here, and the text lines below
      // are laid out from it.
      last = range->last;
      const std::vector<RunRecord> run =
          PaletteTable(channels, PaletteTable::imageChannel).readRun(range->first, range->last);
      for (std::size_t i = 0; i < run.size(); ++i) {
        const auto creature = static_cast<std::int16_t>(range->first + static_cast<int>(i));
        if (holds(run[i], arguments)) found.push_back(ShownRecords::of(creature, run[i]));
      }
    }
    // Closing comes before any output and inside the try, so a RunTimeError raised here would end
    // the run with nothing printed to standard output.
    channels.close(PaletteTable::imageChannel);
  } catch (const RunTimeError& failure) {
    output.err("tindre: " + MessageText::printable(arguments.file) + ": " +
               ShownRecords::reasonOf(failure) + "\n");
    return exitStatus::trouble;
  }
  std::string text;
  if (arguments.format == ShowFormat::Json) {
    text = PaletteJson::write(found, arguments.file);
  } else if (!found.empty()) {
    // The lines line up as --show's lines of the same creatures do.
    const RecordLine line(last, output.swatches, output.depth);
    for (const ShownRecord& record : found) text += line.of(record) + '\n';
  }
  // No match in text form leaves nothing to write. A failed write gives trouble even when records
  // were found.
  if (!text.empty() && !output.out(text)) {
    output.err("tindre: standard output: write error\n");
    return exitStatus::trouble;
  }
  return found.empty() ? exitStatus::failure : exitStatus::success;
}

}  // namespace tindre::cli
