// The record's 15-bit colours decoded to 8-bit channels and #RRGGBB text.
#include "palette/colour_format.h"

#include "text/hex_text.h"

namespace tindre {

std::string ColourFormat::hexText(Rgb rgb) {
  return "#" + text::HexText::byte(rgb.red) + text::HexText::byte(rgb.green) +
         text::HexText::byte(rgb.blue);
}

std::array<RecordColour, ColourFormat::colourCount> ColourFormat::coloursOf(
    const std::array<std::uint8_t, 8>& bytes) {
  std::array<RecordColour, colourCount> colours;
  for (int c = 0; c < colourCount; ++c) {
    const std::uint16_t value = valueOf(bytes[2 * c], bytes[2 * c + 1]);
    colours[c] = {names[c], value, rgbOf(value)};
  }
  return colours;
}

std::array<std::uint8_t, 8> ColourFormat::bytesOf(const PaletteRecord& record) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // A byte text holds exactly one character; an empty one has nothing to give.
    bytes[k] = record.bytes[k].empty() ? 0 : static_cast<std::uint8_t>(record.bytes[k][0]);
  }
  return bytes;
}

}  // namespace tindre
