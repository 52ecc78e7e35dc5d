// Records read for a look, and their lines as --show prints them.
#include "cli/shown_records.h"

#include <algorithm>

#include "palette/colour_format.h"
#include "palette/palette_table.h"
#include "runtime/message_catalogue.h"
#include "text/hex_text.h"

namespace tindre::cli {

using text::HexText;

namespace {

// Turns a run of records read through the palette table into values that can be printed, and lays
// each out as one line. The read method fetches the whole range at once and passes each record
// through of, which adds the creature's number and offset. RecordLine is built once per run from
// the last creature, then used for each record, so its columns stay the same throughout.
std::string padded(std::string text, std::size_t width) {
  // Text already as wide as asked is returned whole, never cut.
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

std::vector<ShownRecord> ShownRecords::read(FileChannel& channels, std::int16_t channel,
                                            CreatureRange range) {
  PaletteTable table(channels, channel);
  const std::vector<RunRecord> run = table.readRun(range.first, range.last);
  std::vector<ShownRecord> records;
  records.reserve(run.size());
  // The run starts at range.first, so entry i belongs to creature first + i: in 7-9, entry 2 is
  // creature 9.
  for (std::size_t i = 0; i < run.size(); ++i)
    records.push_back(of(static_cast<std::int16_t>(range.first + static_cast<int>(i)), run[i]));
  return records;
}

ShownRecord ShownRecords::of(std::int16_t creature, const RunRecord& record) {
  ShownRecord shown;
  shown.creature = creature;
  shown.offset = static_cast<std::int32_t>(PaletteTable::offsetOf(creature));
  shown.bytes = record.bytes;
  shown.pastEnd = record.pastEnd;
  return shown;
}

std::string ShownRecords::reasonOf(const RunTimeError& failure) {
  // These three codes get the host's wording; any other error falls back to the catalogue's
  // message.
  switch (failure.code()) {
    case error::FileNotFound:
      return "No such file or directory";
    case error::PathNotFound:
      return "Not a directory";
    case error::PermissionDenied:
      return "Permission denied";
    default:
      return std::string(MessageCatalogue::messageOfError(failure.code()));
  }
}

// The - 2 takes off the 0x in front: 0xAD75 counts as 4 digits, 0x1AD75 as 5. Four is the least,
// so smaller offsets are filled up to it.
RecordLine::RecordLine(std::int16_t lastCreature, bool swatches, platform::vt::ColourDepth depth)
    : numberWidth_(std::to_string(lastCreature).size()),
      offsetDigits_(std::max<std::size_t>(
          4, HexText::number(PaletteTable::offsetOf(lastCreature)).size() - 2)),
      swatches_(swatches),
      depth_(depth) {}

std::string RecordLine::of(const ShownRecord& record, std::bitset<4> marked) const {
  std::string line = "creature " + padded(std::to_string(record.creature), numberWidth_) + " at " +
                     HexText::number(static_cast<std::uint32_t>(record.offset), offsetDigits_) +
                     ": " + HexText::bytes(record.bytes);
  const auto colours = ColourFormat::coloursOf(record.bytes);
  for (int c = 0; c < ColourFormat::colourCount; ++c) {
    // Colours come in pairs, 0 and 1 normal, 2 and 3 shiny, so a heading goes before each even
    // one.
    if (c % 2 == 0) line += c == 0 ? "  normal" : "  shiny";
    line += " ";
    if (swatches_) line += ShowCommand::swatch(colours[c].rgb, depth_) + " ";
    line += ColourFormat::hexText(colours[c].rgb);
    if (marked[static_cast<std::size_t>(c)]) line += '*';
  }
  if (record.pastEnd) line += "  (past the end of the file)";
  return line;
}

}  // namespace tindre::cli
