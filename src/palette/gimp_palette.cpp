// The GIMP palette: header lines, comments, then "R G B<tab>name" lines.
#include "palette/gimp_palette.h"

#include <cstdio>

#include "palette/palette_lines.h"

namespace tindre {

// Turns palette records into GIMP palette text and reads such text back into a record. Writing
// emits a fixed header and then one line per colour, while reading checks the first line, skips
// headers and comments, and hands each parsed colour to a tally that forms the result once the
// lines run out.
std::string GimpPalette::write(std::span<const RecordBytes> records, std::int16_t firstCreature,
                               std::string_view name) {
  std::string text = std::string(magic) + "\nName: " + std::string(name) +
                     "\nColumns: " + std::to_string(ColourFormat::colourCount) + "\n#\n";
  for (std::size_t r = 0; r < records.size(); ++r) {
    // Only a multi-record palette numbers its names: with firstCreature 25, the second record's
    // lines begin "creature 26".
    const std::string creature =
        records.size() > 1 ? "creature " + std::to_string(firstCreature + static_cast<int>(r)) + " "
                           : std::string();
    const auto colours = PaletteLines::coloursOf(records[r]);
    for (std::size_t c = 0; c < colours.size(); ++c) {
      // The channels right-aligned in three columns, as GIMP writes them.
      char channels[16];
      // Each 8-bit channel takes exactly three characters, so 11 and the terminator fit the
      // buffer.
      std::snprintf(channels, sizeof channels, "%3u %3u %3u", unsigned{colours[c].red},
                    unsigned{colours[c].green}, unsigned{colours[c].blue});
      text += std::string(channels) + "\t" + creature + std::string(ColourFormat::names[c]) + "\n";
    }
  }
  return text;
}

PaletteReading GimpPalette::read(std::string_view text, std::optional<std::size_t> first) {
  LineCursor lines(text);
  ColourTally colours(first);
  while (const auto line = lines.next()) {
    // For a blank line find_last_not_of gives npos, and adding 1 wraps to 0, leaving the content
    // empty.
    const std::string_view content = line->text.substr(0, line->text.find_last_not_of(" \t") + 1);
    if (line->number == 1) {
      if (content != magic) return PaletteLines::place(1) + ": not a GIMP palette";
      continue;
    }
    // Skipped wherever they occur, not just at the top.
    if (content.empty() || content.starts_with('#') || content.starts_with("Name:") ||
        content.starts_with("Columns:")) {
      continue;
    }
    auto colour = PaletteLines::colourOn(*line);
    // The first unreadable colour line ends the reading, dropping the colours tallied so far.
    if (auto* refusal = std::get_if<std::string>(&colour)) return std::move(*refusal);
    colours.add(std::get<LineColour>(colour));
  }
  return colours.record(PaletteFormat::Gimp, lines.end());
}

}  // namespace tindre
