// JASC-PAL: three header lines, then "R G B" lines.
#include "palette/jasc_palette.h"

#include <array>
#include <charconv>

#include "palette/palette_lines.h"

namespace tindre {
namespace {

constexpr std::string_view version = "0100";
constexpr std::string_view lineEnd = "\r\n";
constexpr std::size_t headerLines = 3;

}  // namespace

std::string JascPalette::write(std::span<const RecordBytes> records) {
  // The count is of colours, not records: two records write 8.
  std::string text =
      std::string(magic) + std::string(lineEnd) + std::string(version) + std::string(lineEnd) +
      std::to_string(ColourFormat::colourCount * records.size()) + std::string(lineEnd);
  for (const RecordBytes& bytes : records) {
    for (const Rgb& rgb : PaletteLines::coloursOf(bytes)) {
      text += std::to_string(rgb.red) + " " + std::to_string(rgb.green) + " " +
              std::to_string(rgb.blue) + std::string(lineEnd);
    }
  }
  return text;
}

PaletteReading JascPalette::read(std::string_view text, std::optional<std::size_t> first) {
  LineCursor lines(text);
  std::array<std::string_view, headerLines> header{};
  for (std::string_view& line : header) {
    // A missing line leaves its view empty, so a text cut short is refused by the check for that
    // line below.
    if (const auto next = lines.next()) line = next->text;
  }
  if (header[0] != magic) return PaletteLines::place(1) + ": not a JASC-PAL palette";
  if (header[1] != version) {
    return PaletteLines::place(2) + ": version " + std::string(version) + " expected";
  }
  const std::string_view count = header[2];
  std::size_t declared = 0;
  const auto [end, status] = std::from_chars(count.data(), count.data() + count.size(), declared);
  // The whole line must be the number: from_chars takes no leading blank or plus sign, stops early
  // at "16 x", and reports a number too large for size_t through status.
  if (count.empty() || status != std::errc{} || end != count.data() + count.size()) {
    return PaletteLines::place(3) + ": the count of colours expected, not '" + std::string(count) +
           "'";
  }
  // With no entry picked, only a palette of exactly four says which colours are meant, so any
  // other count is refused before the colours are read.
  if (!first && declared != ColourFormat::colourCount) {
    return PaletteLines::countRefusal(3, declared);
  }
  ColourTally colours(first, declared);
  while (const auto line = lines.next()) {
    // Blank lines are passed over and not counted, so a trailing one does no harm.
    if (line->text.find_first_not_of(" \t") == std::string_view::npos) continue;
    auto colour = PaletteLines::colourOn(*line);
    if (auto* refusal = std::get_if<std::string>(&colour)) return std::move(*refusal);
    // Anything after the third channel is refused, since this format has no names to put there.
    if (!std::get<LineColour>(colour).rest.empty()) {
      return PaletteLines::place(line->number) + ": a JASC-PAL colour is three channels";
    }
    colours.add(std::get<LineColour>(colour));
  }
  // When entries are picked, the colours read must match the header: a count of 16 over 15 colour
  // lines is refused, though the four picked may be among them.
  if (first && colours.count() != declared) {
    return PaletteLines::place(colours.watchedLine().value_or(lines.end())) + ": " +
           std::to_string(colours.count()) + " colours; the count on line 3 says " +
           std::to_string(declared);
  }
  return colours.record(PaletteFormat::Jasc, lines.end());
}

}  // namespace tindre
