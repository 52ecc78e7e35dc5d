// The record's colours beside the grid: the file's colours, and what the typed value would make.
#include "cli/colour_preview.h"

#include <variant>

#include "cli/hex_text.h"
#include "console/line_entry.h"
#include "platform/grid_palette.h"
#include "runtime/run_time_error.h"
#include "runtime/value_conversions.h"

namespace tindre::cli {
namespace {

// Where each colour stands in the panel: two rows each, a row apart, from the record's own row.
constexpr int firstSwatchRow = 3;
constexpr int rowsPerColour = 3;
// Columns within the panel, 0-based: a gap after the grid, the swatch, a gap, the texts.
constexpr int swatchColumn = 1;
constexpr int swatchWidth = 4;  // with two rows, about square
constexpr int textColumn = swatchColumn + swatchWidth + 1;

constexpr Rgb textColour = gridPalette[7];
constexpr Rgb markColour = gridPalette[15];

constexpr std::string_view markText(SwatchMark mark) {
  switch (mark) {
    case SwatchMark::Typed:
      return " typed";
    case SwatchMark::Unchanged:
      return " unchanged";
    case SwatchMark::None:
      break;
  }
  return "";
}

// Writes the text from a panel column on, cut at the panel's edge.
int put(platform::PanelRow& row, int column, std::string_view text, Rgb colour) {
  for (const char glyph : text) {
    if (column >= platform::panelColumns) break;
    row[column++] = {glyph, colour, {}};
  }
  return column;
}

}  // namespace

ColourPreview::ColourPreview(platform::SidePanel& panel) : panel_(panel) {}

void ColourPreview::recordChanged(const RecordAccount& account) {
  bytes_ = account.now;
  prompt_ = account.bytesWritten;
  line_.clear();  // a written byte ends its line; the next prompt starts empty
  show();
}

void ColourPreview::lineTyped(std::string_view line) {
  // Before the record is read the lines are the file name and the creature number.
  if (!bytes_ || prompt_ >= recordBytes || line == line_) return;
  line_ = std::string(line);
  show();
}

std::optional<std::uint8_t> ColourPreview::byteOfLine(std::string_view line) {
  const auto values = LineEntry::valuesOf(line, {ItemKind::Single});
  if (!values) return std::nullopt;
  try {
    const std::int16_t code = ValueConversions::roundToInteger(std::get<float>(values->front()));
    return static_cast<std::uint8_t>(ValueConversions::charFromCode(code).front());
  } catch (const RunTimeError&) {
    return std::nullopt;  // the editor would end with this error
  }
}

std::array<Swatch, ColourFormat::colourCount> ColourPreview::swatches(const Bytes& bytes,
                                                                      int prompt,
                                                                      std::string_view line) {
  Bytes shownBytes = bytes;
  SwatchMark mark = SwatchMark::None;
  if (prompt >= 0 && prompt < recordBytes && !line.empty()) {
    const std::optional<std::uint8_t> typed = byteOfLine(line);
    if (typed) shownBytes[prompt] = *typed;
    mark = typed ? SwatchMark::Typed : SwatchMark::Unchanged;
  }
  const auto colours = ColourFormat::coloursOf(shownBytes);
  std::array<Swatch, ColourFormat::colourCount> shown;
  for (int c = 0; c < ColourFormat::colourCount; ++c) {
    shown[c].colour = colours[c];
    if (c == prompt / 2) shown[c].mark = mark;
  }
  return shown;
}

platform::PanelPicture ColourPreview::picture(
    const std::array<Swatch, ColourFormat::colourCount>& shown) {
  platform::PanelPicture picture{};
  for (int c = 0; c < ColourFormat::colourCount; ++c) {
    const Swatch& swatch = shown[c];
    platform::PanelRow& label = picture[firstSwatchRow - 1 + rowsPerColour * c];
    platform::PanelRow& value = picture[firstSwatchRow + rowsPerColour * c];
    for (int column = swatchColumn; column < swatchColumn + swatchWidth; ++column) {
      label[column].background = value[column].background = swatch.colour.rgb;
    }
    const int afterName = put(label, textColumn, swatch.colour.name, textColour);
    put(label, afterName, markText(swatch.mark), markColour);
    put(value, textColumn,
        ColourFormat::hexText(swatch.colour.rgb) + " " + HexText::number(swatch.colour.value, 4),
        textColour);
  }
  return picture;
}

void ColourPreview::show() {
  panel_.showPanel(picture(swatches(*bytes_, prompt_, line_)));
}

}  // namespace tindre::cli
