#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/picture_display.h"

namespace tindre::picture {

// A picture as a PNG file for sharing: each pixel a square of scale x scale (the nearest pixel,
// never smoothed, so pixel art stays sharp), clear pixels transparent.
class PictureExport {
 public:
  static constexpr int maxScale = 16;
  // A side of the scaled picture past this is refused: the file is for sharing, and its pixels are
  // held whole while it is encoded.
  static constexpr int maxSide = 4096;

  // Why the picture cannot be written at the scale; nothing when it can.
  static std::optional<std::string> problemWith(const platform::IndexedPicture& picture, int scale);
  static std::string png(const platform::IndexedPicture& picture, int scale);
};

}  // namespace tindre::picture
