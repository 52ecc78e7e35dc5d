// JASC-PAL: three header lines, then "R G B" lines.
#include "palette/jasc_palette.h"

#include "palette/palette_lines.h"

namespace tindre {
namespace {

constexpr std::string_view version = "0100";
constexpr std::string_view lineEnd = "\r\n";
constexpr std::size_t headerLines = 3;

}  // namespace

std::string JascPalette::write(const std::array<std::uint8_t, 8>& bytes) {
  std::string text = std::string(magic) + std::string(lineEnd) + std::string(version) +
                     std::string(lineEnd) + std::to_string(ColourFormat::colourCount) +
                     std::string(lineEnd);
  for (const Rgb& rgb : PaletteLines::coloursOf(bytes)) {
    text += std::to_string(rgb.red) + " " + std::to_string(rgb.green) + " " +
            std::to_string(rgb.blue) + std::string(lineEnd);
  }
  return text;
}

PaletteReading JascPalette::read(std::string_view text) {
  const auto lines = PaletteLines::split(text);
  // A missing header line reads as empty, so a file cut short fails the comparisons below instead
  // of being indexed past its end.
  const auto header = [&](std::size_t k) {
    return k < lines.size() ? lines[k].text : std::string_view{};
  };
  if (header(0) != magic) return PaletteLines::place(1) + ": not a JASC-PAL palette";
  if (header(1) != version) {
    return PaletteLines::place(2) + ": version " + std::string(version) + " expected";
  }
  const std::string count = std::to_string(ColourFormat::colourCount);
  // The count is compared as text, so "04" is refused as well as "5".
  if (header(2) != count) {
    return PaletteLines::place(3) + ": " + std::string(header(2)) +
           " colours; a record holds exactly 4 (normal 1, normal 2, shiny 1, shiny 2)";
  }
  std::vector<LineColour> colours;
  for (std::size_t k = headerLines; k < lines.size(); ++k) {
    // Blank lines, such as one at the end of the file, are no colours.
    if (lines[k].text.find_first_not_of(" \t") == std::string_view::npos) continue;
    auto colour = PaletteLines::colourOn(lines[k]);
    if (auto* refusal = std::get_if<std::string>(&colour)) return std::move(*refusal);
    // Anything left after the three channels is refused, since a name has no place in this format.
    if (!std::get<LineColour>(colour).rest.empty()) {
      return PaletteLines::place(lines[k].number) + ": a JASC-PAL colour is three channels";
    }
    colours.push_back(std::get<LineColour>(colour));
  }
  // The header's count was never compared with the lines actually found, so the colours themselves
  // go to recordOf, with the number of the line after the last.
  return PaletteLines::recordOf(PaletteFormat::Jasc, colours, lines.size() + 1);
}

}  // namespace tindre
