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

}  // namespace tindre::platform::vt
