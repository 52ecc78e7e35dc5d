// Lines, channels and places for the GIMP and JASC-PAL palettes.
#include "palette/palette_lines.h"

#include <charconv>

#include "palette/colour_forms.h"

namespace tindre {
namespace {

constexpr std::string_view blanks = " \t";
constexpr unsigned channelMaximum = 255;

}  // namespace

std::vector<PaletteLine> PaletteLines::split(std::string_view text) {
  std::vector<PaletteLine> lines;
  for (std::size_t start = 0, number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back({number, line});
    start = end + 1;
  }
  return lines;
}

std::string PaletteLines::place(std::size_t line, std::size_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::variant<LineColour, std::string> PaletteLines::colourOn(const PaletteLine& line) {
  std::array<unsigned, 3> channels{};
  std::size_t at = 0;
  for (unsigned& channel : channels) {
    at = line.text.find_first_not_of(blanks, at);
    if (at == std::string_view::npos) {
      return place(line.number, line.text.size() + 1) + ": a colour needs three channels";
    }
    const char* begin = line.text.data() + at;
    const char* lineEnd = line.text.data() + line.text.size();
    const auto [end, status] = std::from_chars(begin, lineEnd, channel);
    const bool separated = end == lineEnd || blanks.find(*end) != std::string_view::npos;
    if (status == std::errc::invalid_argument || !separated) {
      return place(line.number, at + 1) + ": not a channel from 0 to 255";
    }
    if (status == std::errc::result_out_of_range || channel > channelMaximum) {
      return place(line.number, at + 1) + ": " + std::string(begin, end) + " is above 255";
    }
    at = static_cast<std::size_t>(end - line.text.data());
  }
  const std::size_t rest = line.text.find_first_not_of(blanks, at);
  return LineColour{
      line.number,
      {std::uint8_t(channels[0]), std::uint8_t(channels[1]), std::uint8_t(channels[2])},
      rest == std::string_view::npos ? std::string_view{} : line.text.substr(rest)};
}

std::string PaletteLines::countRefusal(std::size_t line, std::size_t count) {
  return place(line) + ": " + std::to_string(count) +
         " colours; a record holds exactly 4 (normal 1, normal 2, shiny 1, shiny 2)" +
         (count > ColourFormat::colourCount ? "; --entries=K takes the four from entry K" : "");
}

PaletteReading PaletteLines::recordOf(PaletteFormat format, const std::vector<LineColour>& all,
                                      std::size_t end, std::optional<std::size_t> first) {
  constexpr std::size_t four = ColourFormat::colourCount;
  if (!first && all.size() != four)
    return countRefusal(all.size() > four ? all[four].line : end, all.size());
  const std::size_t from = first.value_or(0);
  if (first && (from > all.size() || all.size() - from < four)) {
    return place(end) + ": " + std::to_string(all.size()) +
           " colours; --entries=" + std::to_string(from) + " takes entries " +
           std::to_string(from) + " to " + std::to_string(from + four - 1) + " (counted from 0)";
  }
  const std::vector<LineColour> colours(all.begin() + static_cast<std::ptrdiff_t>(from),
                                        all.begin() + static_cast<std::ptrdiff_t>(from + four));
  PaletteContent content{format, {PaletteEntry{}}, {}};
  auto& bytes = content.entries.front().bytes;
  for (std::size_t c = 0; c < colours.size(); ++c) {
    const std::uint16_t value = ColourForms::valueOf(colours[c].rgb);
    bytes[2 * c] = std::uint8_t(value);
    bytes[2 * c + 1] = std::uint8_t(value >> 8);
    if (auto note = ColourForms::noteFor(ColourFormat::hexText(colours[c].rgb), colours[c].rgb)) {
      content.notes.push_back("line " + std::to_string(colours[c].line) + ": " + *note);
    }
  }
  return content;
}

std::array<Rgb, ColourFormat::colourCount> PaletteLines::coloursOf(
    const std::array<std::uint8_t, 8>& bytes) {
  std::array<Rgb, ColourFormat::colourCount> colours;
  const auto decoded = ColourFormat::coloursOf(bytes);
  for (std::size_t c = 0; c < colours.size(); ++c) colours[c] = decoded[c].rgb;
  return colours;
}

}  // namespace tindre
