/*
 * Scales an indexed picture and encodes it as PNG bytes. The encoding makes no size test of its
 * own, so problemWith is asked first.
 */
#include "picture/picture_export.h"

#include "platform/vt/picture_encoding.h"

namespace tindre::picture {

std::optional<std::string> PictureExport::problemWith(const platform::IndexedPicture& picture,
                                                      int scale) {
  const long width = static_cast<long>(picture.width) * scale;
  const long height = static_cast<long>(picture.height) * scale;
  // Exactly 4096 still passes: 256 pixels at scale 16 do, while 257 make 4112.
  if (width <= maxSide && height <= maxSide) return std::nullopt;
  return "at --scale=" + std::to_string(scale) + " the picture is " + std::to_string(width) + "x" +
         std::to_string(height) + " pixels; at most " + std::to_string(maxSide) +
         " a side: take a smaller scale";
}

std::string PictureExport::png(const platform::IndexedPicture& picture, int scale) {
  return platform::vt::pngOf(platform::vt::scaledPicture(picture, {scale, 1}));
}

}  // namespace tindre::picture
