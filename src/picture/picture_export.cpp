#include "picture/picture_export.h"

#include <vector>

#include "picture/png_codec.h"

namespace tindre::picture {

std::optional<std::string> PictureExport::problemWith(const platform::IndexedPicture& picture,
                                                      int scale) {
  const long width = static_cast<long>(picture.width) * scale;
  const long height = static_cast<long>(picture.height) * scale;
  if (width <= maxSide && height <= maxSide) return std::nullopt;
  return "at --scale=" + std::to_string(scale) + " the picture is " + std::to_string(width) + "x" +
         std::to_string(height) + " pixels; at most " + std::to_string(maxSide) +
         " a side: take a smaller scale";
}

std::string PictureExport::png(const platform::IndexedPicture& picture, int scale) {
  // The picture's colours, then one transparent entry for its clear pixels.
  std::vector<Rgba> palette;
  for (const platform::Rgb& colour : picture.colours)
    palette.push_back({colour.red, colour.green, colour.blue, 255});
  const auto clear = static_cast<std::uint8_t>(palette.size());
  palette.push_back({0, 0, 0, 0});
  const int width = picture.width * scale;
  const int height = picture.height * scale;
  std::vector<std::uint8_t> entries;
  entries.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t index =
          picture.pixels[static_cast<std::size_t>(y / scale) * picture.width + x / scale];
      entries.push_back(index < picture.colours.size() ? index : clear);
    }
  }
  return PngCodec::encodeIndexed(width, height, palette, entries);
}

}  // namespace tindre::picture
