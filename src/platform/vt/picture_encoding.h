#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture_display.h"

namespace tindre::platform::vt {

// How a terminal is given a picture, best first: the kitty graphics protocol, sixel, iTerm2's
// inline images, or coloured half-block cells; none at all without colour.
enum class PictureKind { KittyGraphics, Sixel, InlineImages, Cells, None };

// The pixels of one cell on the terminal's screen.
struct CellPixels {
  int width = 0;
  int height = 0;
  friend bool operator==(const CellPixels&, const CellPixels&) = default;
};

// The cell size assumed where the terminal does not report its own: smaller than any terminal's
// font in use, so a picture fitted to it stays inside its box.
inline constexpr CellPixels smallestCell{6, 12};

// The whole-number factor the picture's pixels are drawn at: up when it fits `times` times into
// the room, down (a pixel for each `shrink` by `shrink` block) only when it does not fit even once.
struct PictureScale {
  int times = 1;
  int shrink = 1;
  friend bool operator==(const PictureScale&, const PictureScale&) = default;
};
PictureScale fitPicture(int width, int height, int roomWidth, int roomHeight);

// The picture with each pixel repeated, or shrunk to one pixel of each block, never smoothed: no
// colour that the picture does not have. The pixel kept is clear only where most of the block is;
// else the latest colour that runs a line's length through the block, else its most frequent, the
// later of equals: a sprite's shades run from light to dark, so an outline and shading survive.
IndexedPicture scaledPicture(const IndexedPicture& picture, PictureScale scale);

// The picture as a PNG file: indexed, its clear pixels transparent.
std::string pngOf(const IndexedPicture& picture);

// The sequences that draw a (scaled) picture with its top left at the cursor, which they leave
// where the terminal puts it (the caller places it again):
// the kitty graphics protocol's transmit-and-show of the pixels (a PNG, or deflated RGBA where
// that is shorter) under an id of the program's, which replaces an image of that id in place; the
// cursor does not move.
// Given a size in cells, the terminal scales the image to it (by the nearest pixel), from the
// offset in pixels into the first cell to the far edges of those cells; a layer above 0 puts it
// over the images of lower layers in the same cells, through its clear pixels.
struct KittyPlacement {
  int columns = 0;
  int rows = 0;
  int layer = 0;
  int offsetX = 0;
  int offsetY = 0;
  friend bool operator==(const KittyPlacement&, const KittyPlacement&) = default;
};
std::string kittyImage(const IndexedPicture& picture, unsigned id, const KittyPlacement& placement = {});
// Its removal; part of every way back.
std::string kittyRemoval(unsigned id);
// A sixel image in the picture's colours, its clear pixels left as the screen has them.
std::string sixelImage(const IndexedPicture& picture);
// iTerm2's inline image of a PNG, shown at its own size in pixels.
std::string inlineImage(const IndexedPicture& picture);

// The picture as cells, two pixels each, the upper one in the foreground of an upper half block
// and the lower one behind it, a lone lower pixel in the foreground of a lower half block; a clear
// pixel shows the background given, or without one the terminal's own (the colour left unset).
// Row by row, each row `columns` cells.
struct HalfBlockCell {
  std::uint8_t code = ' ';  // code page 437: 0xDF upper half, 0xDC lower half, or a blank
  std::optional<Rgb> foreground;  // unset only where no background was given
  std::optional<Rgb> background;
  friend bool operator==(const HalfBlockCell&, const HalfBlockCell&) = default;
};
struct HalfBlocks {
  int rows = 0;
  int columns = 0;
  std::vector<HalfBlockCell> cells;
};
// A cell whose two pixels are of one colour: a blank in it (for a screen's cells: a blank's
// foreground is no colour to send), or an upper half block over it (for lines of text, which send
// both colours of every cell anyway).
enum class OneColourCell { Blank, HalfBlock };
HalfBlocks halfBlocksOf(const IndexedPicture& picture, std::optional<Rgb> background,
                        OneColourCell oneColour = OneColourCell::Blank);

std::string base64Of(std::string_view bytes);

}  // namespace tindre::platform::vt
