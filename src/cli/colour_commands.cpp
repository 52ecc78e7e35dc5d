// --rgb's four colours and --load's palette file, made into record edits.
#include "cli/colour_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/batch_set.h"
#include "cli/record_edits.h"
#include "palette/colour_format.h"
#include "palette/colour_forms.h"
#include "palette/palette_file.h"
#include "platform/whole_file.h"
#include "runtime/exit_status.h"
#include "text/message_text.h"
#include "text/standard_streams.h"

namespace tindre::cli {

using text::complain;

namespace {

// The colours' values into the record's byte pairs, low byte first; a kept colour keeps both.
void setColour(RecordEdit& edit, std::size_t colour, std::optional<std::uint16_t> value) {
  // Leaving the pair unset is what keeps it: an empty byte in a RecordEdit means the byte stays as
  // it is.
  if (!value) return;
  // For colour 1 and value 0x7C1F, bytes[2] becomes 0x1F and bytes[3] becomes 0x7C; the cast drops
  // the high half.
  edit.bytes[2 * colour] = static_cast<std::uint8_t>(*value);
  edit.bytes[2 * colour + 1] = static_cast<std::uint8_t>(*value >> 8);
}

// The records the palette gives, CREATURE naming the one a GIMP or JASC-PAL palette is for, or
// picking one of a JSON palette's records.
std::variant<std::vector<RecordEdit>, std::string> editsOf(const PaletteContent& content,
                                                           std::optional<std::int16_t> creature) {
  std::vector<RecordEdit> edits;
  for (const PaletteEntry& entry : content.entries) {
    // An entry's own number wins, and CREATURE only fills in where the entry has none. If both are
    // missing there is no record to aim at, and the whole palette is refused.
    const std::optional<std::int16_t> number = entry.creature ? entry.creature : creature;
    if (!number) return std::string("a GIMP or JASC-PAL palette names no creature: give CREATURE");
    // With CREATURE 5 and entries for 4, 5 and 6, only the entry for 5 becomes an edit. Entries
    // without a number are not filtered.
    if (creature && entry.creature && *entry.creature != *creature) continue;
    RecordEdit edit{*number, {}};
    for (std::size_t k = 0; k < edit.bytes.size(); ++k) edit.bytes[k] = entry.bytes[k];
    edits.push_back(edit);
  }
  // With CREATURE given, an empty list usually means that the filter above dropped everything, so
  // the message names the number.
  if (edits.empty()) {
    return creature ? "creature " + std::to_string(*creature) + " is not in it"
                    : std::string("no records in it");
  }
  return edits;
}

}  // namespace

int ColourCommands::runRgb(const Invocation& invocation, platform::FileSystem& files,
                           platform::BackupFiles& made, const PastedCommand& undo) {
  // std::get would throw on a refusal; the parser has already put this operand through the same
  // creatureOf, so a number is certain here.
  RecordEdit edit{std::get<std::int16_t>(BatchSet::creatureOf(*invocation.creature)), {}};
  // Notes are held back until all four colours have been read, so a refusal is not preceded by
  // notes about a write that will not happen.
  std::vector<std::string> notes;
  for (std::size_t c = 0; c < ColourFormat::colourCount; ++c) {
    const std::string& typed = invocation.values[c];
    const auto read = ColourForms::read(typed);
    if (const auto* refusal = std::get_if<std::string>(&read)) {
      // Colours are counted from 1 here, matching C1 to C4 in the help, while the index into
      // values and names starts at 0.
      complain("colour " + std::to_string(c + 1) + " (" + std::string(ColourFormat::names[c]) +
               ") '" + typed + "': " + *refusal);
      return exitStatus::failure;
    }
    const TypedColour& colour = std::get<TypedColour>(read);
    // A colour typed as one to keep has no value, and setColour then leaves its two bytes unset.
    setColour(edit, c, colour.value);
    if (colour.note) notes.push_back(std::string(ColourFormat::names[c]) + ": " + *colour.note);
  }
  for (const std::string& note : notes) complain(note);
  return RecordEdits::run({&edit, 1}, RecordEdits::settingsOf(invocation, undo), files, made);
}

int ColourCommands::runLoad(const Invocation& invocation, platform::FileSystem& files,
                            platform::BackupFiles& made, const PastedCommand& undo) {
  const std::string& palette = *invocation.palette;
  const std::string shown = palette == "-" ? "standard input" : palette;
  // The size limit goes in with the read, and passing it comes back as a failure of its own,
  // worded below with the limit shifted from bytes to MiB.
  const platform::WholeFile file = platform::readWholeFile(palette, PaletteFile::largest);
  if (!file.text) {
    const bool tooLong = file.failure == platform::WholeFile::Failure::TooLong;
    complain(shown + ": " +
             (tooLong ? "larger than any palette (" +
                            std::to_string(PaletteFile::largest >> 20) + " MiB at most)"
                      : file.whyNot));
    return exitStatus::failure;
  }
  const PaletteReading reading = PaletteFile::read(*file.text, invocation.entries);
  if (const auto* refusal = std::get_if<std::string>(&reading)) {
    complain(shown + ": " + *refusal);
    return exitStatus::failure;
  }
  // Stays empty when CREATURE was not typed; editsOf then takes every entry under its own number
  // and refuses one that has none.
  std::optional<std::int16_t> creature;
  if (invocation.creature)
    creature = std::get<std::int16_t>(BatchSet::creatureOf(*invocation.creature));
  const PaletteContent& content = std::get<PaletteContent>(reading);
  auto edits = editsOf(content, creature);
  if (const auto* refusal = std::get_if<std::string>(&edits)) {
    complain(shown + ": " + *refusal);
    return exitStatus::failure;
  }
  // Printed only once the file, its contents and the choice of creature have all been accepted.
  for (const std::string& note : content.notes) complain(shown + ": " + note);
  EditSettings settings = RecordEdits::settingsOf(invocation, undo);
  // This is the one setting that differs from runRgb; it is changed on a local copy, after
  // settingsOf has filled in the rest.
  settings.onlyChanges = true;
  return RecordEdits::run(std::get<std::vector<RecordEdit>>(edits), settings, files, made);
}

}  // namespace tindre::cli
