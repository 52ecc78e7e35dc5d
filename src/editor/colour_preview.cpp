// The record's colours beside the grid: the file's colours, and what the typed value would make.
#include "editor/colour_preview.h"

#include <utility>
#include <variant>

#include "console/typed_value.h"
#include "platform/grid_palette.h"
#include "text/hex_text.h"

namespace tindre {

using text::HexText;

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

ColourPreview::ColourPreview(platform::SidePanel& panel, PreviewPictures pictures)
    : panel_(panel), pictures_(std::move(pictures)) {}

void ColourPreview::recordRead(const RecordRead& read) {
  bytes_ = read.bytes;
  creature_ = read.creature;
  show();
}

// An empty line shows as no line at all, so the panel needs no new picture.
void ColourPreview::promptFor(int byteIndex) {
  prompt_ = byteIndex;
  line_.clear();
}

void ColourPreview::byteWritten(int byteIndex, std::uint8_t byte) {
  (*bytes_)[static_cast<std::size_t>(byteIndex)] = byte;
  prompt_ = recordBytes;  // a written byte ends its line, until the next prompt asks
  line_.clear();
  show();
}

void ColourPreview::lineTyped(std::string_view line) {
  // Before the record is read the lines are the file name and the creature number.
  if (!bytes_ || prompt_ >= recordBytes || line == line_) return;
  line_ = std::string(line);
  show();
}

std::optional<std::uint8_t> ColourPreview::byteOfLine(std::string_view line) {
  // A refused line would be asked again or would end the editor with its error.
  const TypedByte byte = TypedValue::byteOf(line, ValueSource::Prompt);
  if (const auto* value = std::get_if<std::uint8_t>(&byte)) return *value;
  return std::nullopt;
}

ColourPreview::Bytes ColourPreview::shownBytes(const Bytes& bytes, int prompt,
                                               std::string_view line) {
  Bytes shown = bytes;
  if (prompt >= 0 && prompt < recordBytes && !line.empty())
    if (const std::optional<std::uint8_t> typed = byteOfLine(line)) shown[prompt] = *typed;
  return shown;
}

std::array<Swatch, ColourFormat::colourCount> ColourPreview::swatches(const Bytes& bytes,
                                                                      int prompt,
                                                                      std::string_view line) {
  SwatchMark mark = SwatchMark::None;
  if (prompt >= 0 && prompt < recordBytes && !line.empty())
    mark = byteOfLine(line) ? SwatchMark::Typed : SwatchMark::Unchanged;
  const auto colours = ColourFormat::coloursOf(shownBytes(bytes, prompt, line));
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
  platform::PanelPicture shown = picture(swatches(*bytes_, prompt_, line_));
  platform::PictureDisplay* display = pictures_.looks ? pictures_.display : nullptr;
  if (display && !display->showsPictures())
    put(shown[pictureBox.row - 1], pictureBox.column - platform::panelFirstColumn,
        platform::PictureDisplay::noPictureLine, textColour);
  panel_.showPanel(shown);
  if (!display || !display->showsPictures()) return;
  // Live as the swatches are: the colours the typed line would make.
  if (const auto looks = pictures_.looks(creature_, shownBytes(*bytes_, prompt_, line_),
                                         display->roomIn(pictureBox)))
    display->showPicture(pictureBox, *looks);
  else
    display->hidePicture();
}

}  // namespace tindre
