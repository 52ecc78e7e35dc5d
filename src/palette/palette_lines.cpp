// Lines, channels and places for the GIMP and JASC-PAL palettes.
#include "palette/palette_lines.h"

#include <charconv>

#include "palette/colour_forms.h"

namespace tindre {
namespace {

constexpr std::string_view blanks = " \t";
constexpr unsigned channelMaximum = 255;

}  // namespace

// The text's last line break opens no further line: "a\n" gives one line and "a\n\n" two, the
// second empty.
std::optional<PaletteLine> LineCursor::next() {
  if (start_ >= text_.size()) return std::nullopt;
  std::size_t end = text_.find('\n', start_);
  if (end == std::string_view::npos) end = text_.size();
  std::string_view line = text_.substr(start_, end - start_);
  if (line.ends_with('\r')) line.remove_suffix(1);
  start_ = end + 1;
  return PaletteLine{++number_, line};
}

void ColourTally::add(const LineColour& colour) {
  const std::size_t index = count_++;
  // Tested apart from the keeping below, so the watched entry may lie outside the four that are
  // taken.
  if (watched_ && index == *watched_) watchedLine_ = colour.line;
  const std::size_t from = first_.value_or(0);
  // Up to five are kept: without first_, record names the fifth's line as the one too many. With
  // first_ at 16, entries 16 to 20 are kept and the others merely counted.
  if (index >= from && kept_.size() <= ColourFormat::colourCount) kept_.push_back(colour);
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
    // Reads decimal digits with no sign; end is the first character not read, so 12a stops at the
    // a and fails the test for a separator.
    const auto [end, status] = std::from_chars(begin, lineEnd, channel);
    const bool separated = end == lineEnd || blanks.find(*end) != std::string_view::npos;
    if (status == std::errc::invalid_argument || !separated) {
      return place(line.number, at + 1) + ": not a channel from 0 to 255";
    }
    // An out-of-range number leaves channel unchanged, so the status must be asked as well as the
    // value. end still lies past its digits, so the message quotes it whole.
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

// With fewer than four colours --entries could not help, so the hint is added for more than four
// alone.
std::string PaletteLines::countRefusal(std::size_t line, std::size_t count) {
  return place(line) + ": " + std::to_string(count) +
         " colours; a record holds exactly 4 (normal 1, normal 2, shiny 1, shiny 2)" +
         (count > ColourFormat::colourCount ? "; --entries=K takes the four from entry K" : "");
}

PaletteReading ColourTally::record(PaletteFormat format, std::size_t end) const {
  constexpr std::size_t four = ColourFormat::colourCount;
  if (!first_ && count_ != four) {
    // Without first_ colours are kept from entry 0, so with more than four kept_[four] is the
    // fifth; with too few the line after the last is named.
    return PaletteLines::countRefusal(count_ > four ? kept_[four].line : end, count_);
  }
  const std::size_t from = first_.value_or(0);
  // from > count_ is tested first because the difference is unsigned and would wrap. With 16
  // colours, --entries=12 passes (4 left) and 13 is refused (3 left).
  if (first_ && (from > count_ || count_ - from < four)) {
    return PaletteLines::place(end) + ": " + std::to_string(count_) +
           " colours; --entries=" + std::to_string(from) + " takes entries " +
           std::to_string(from) + " to " + std::to_string(from + four - 1) + " (counted from 0)";
  }
  // Both checks above leave at least four in kept_, the first of them being entry from.
  const std::vector<LineColour> colours(kept_.begin(),
                                        kept_.begin() + static_cast<std::ptrdiff_t>(four));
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
