#pragma once

#include <optional>

#include "platform/vt/colour_depth.h"
#include "platform/vt/palette_answers.h"
#include "platform/vt/picture_encoding.h"

namespace tindre::platform::vt {

// What the terminal answered in the start-up wait, where it was asked.
struct GraphicsAnswers {
  bool kittyGraphics = false;  // the graphics protocol's query answered OK
  bool sixel = false;          // the device attributes hold 4
};

// The terminal's best way of drawing a picture: none without colour; cells inside a multiplexer
// (it draws its own screen and passes no pictures on); else what the terminal answered, kitty
// graphics before sixel; iTerm2's inline images where the terminal names itself iTerm2; cells
// otherwise.
PictureKind decidePictureKind(ColourDepth depth, const EnvironmentLookup& environment,
                              const GraphicsAnswers& answers);

// The entries of the terminal's palette that a picture drawn as cells takes its colours from,
// with the colours they had, which every way out puts back: in 24-bit colour (at 256 colours the
// views' own colours are those entries), outside a multiplexer, where the terminal answered the
// query for every one of them (so a change of colour is one entry's, and the user's own palette
// comes back as it was). Nothing otherwise: the cells are then drawn in their own colours.
// Whatever the terminal's name: one that answers nothing is never set, since what it held could
// not be put back.
std::optional<PictureEntries> decidePictureEntries(ColourDepth depth,
                                                   const EnvironmentLookup& environment,
                                                   const PaletteAnswers& answers);

}  // namespace tindre::platform::vt
