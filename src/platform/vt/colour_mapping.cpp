// The grid colours at 256 and 16 colours, and the SGR text of a colour at each depth.
#include "platform/vt/colour_mapping.h"

namespace tindre::platform::vt {
namespace {

// The grid's own colours are what the display draws nearly always; they skip the search.
std::uint8_t entryIn256(Rgb colour) {
  for (std::size_t i = 0; i < gridPalette.size(); ++i)
    if (gridPalette[i] == colour) return gridColoursIn256[i];
  return nearestFixedEntry(colour);
}

std::uint8_t colourIn16(Rgb colour) {
  for (std::size_t i = 0; i < gridPalette.size(); ++i)
    if (gridPalette[i] == colour) return gridColoursIn16[i];
  return gridColoursIn16[nearestGridColour(colour)];
}

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

}  // namespace

void appendColourSgr(std::string& out, ColourDepth depth, ColourLayer layer, Rgb colour) {
  const bool foreground = layer == ColourLayer::Foreground;
  switch (depth) {
    case ColourDepth::TrueColour:
      out += foreground ? "38;2;" : "48;2;";
      appendNumber(out, colour.red);
      out.push_back(';');
      appendNumber(out, colour.green);
      out.push_back(';');
      appendNumber(out, colour.blue);
      return;
    case ColourDepth::Palette256:
      out += foreground ? "38;5;" : "48;5;";
      appendNumber(out, entryIn256(colour));
      return;
    case ColourDepth::Basic16: {
      const int sgr = colourIn16(colour);
      const bool bright = sgr >= 8;
      // 22 (normal intensity) undoes the bold that the Linux console's 90..97 set; harmless
      // elsewhere.
      if (foreground && !bright) out += "22;";
      appendNumber(out, (foreground ? 30 : 40) + (bright ? 60 : 0) + sgr % 8);
      return;
    }
    case ColourDepth::None:
      return;
  }
}

Rgb colourAsSent(ColourDepth depth, Rgb colour) {
  switch (depth) {
    case ColourDepth::TrueColour:
      return colour;
    case ColourDepth::Palette256:
      return fixedPaletteEntry(entryIn256(colour));
    case ColourDepth::Basic16:
      for (std::size_t i = 0; i < gridPalette.size(); ++i)
        if (gridPalette[i] == colour) return colour;
      return gridPalette[nearestGridColour(colour)];
    case ColourDepth::None:
      break;
  }
  return {};
}

}  // namespace tindre::platform::vt
