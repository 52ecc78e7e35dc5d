#pragma once

#include "platform/vt/colour_depth.h"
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

// Whether a picture drawn as cells may take its colours from entries of the terminal's palette:
// in 24-bit colour (at 256 colours the views' own colours are those entries), outside a
// multiplexer, on a terminal that names itself and is known to set an entry (OSC 4) and to put
// it back (OSC 104); Konsole is left out, as it is not known to put it back.
bool paletteEntriesSettable(ColourDepth depth, const EnvironmentLookup& environment);

}  // namespace tindre::platform::vt
