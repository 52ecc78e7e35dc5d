// Any bytes as a sprite's PNG: a sprite or a refusal, never a crash, a hang or an allocation past
// the limits. What it gives holds: a size within the limits, one shade per pixel and every shade
// one of the four or clear; and the looks built from it, written as a PNG and read back, give the
// same pixels.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "picture/picture_export.h"
#include "picture/png_codec.h"
#include "picture/sprite.h"

namespace {

using namespace tindre;
using namespace tindre::picture;

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = SpriteReader::read(std::span<const std::uint8_t>(data, size));
  if (const auto* refusal = std::get_if<std::string>(&read)) {
    check(!refusal->empty());
    return 0;
  }
  const Sprite& sprite = std::get<Sprite>(read);
  check(sprite.width >= 1 && sprite.width <= PngLimits::maxSide);
  check(sprite.height >= 1 && sprite.height <= PngLimits::maxSide);
  check(sprite.shades.size() == static_cast<std::size_t>(sprite.width) * sprite.height);
  for (const std::uint8_t shade : sprite.shades) check(shade < Sprite::shadeCount || shade == Sprite::clear);
  const RecordBytes record{static_cast<std::uint8_t>(size), 1, 2, 3, 4, 5, 6, 7};
  const platform::IndexedPicture picture = SpriteLooks::sideBySide(sprite, record);
  // The reader takes no picture wider than a sprite, so only a narrow pair can be read back.
  if (picture.width > PngLimits::maxSide) return 0;
  const std::string file = PictureExport::png(picture, 1);
  const auto back = PngCodec::decode({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
  check(std::holds_alternative<DecodedPng>(back));
  const DecodedPng& png = std::get<DecodedPng>(back);
  check(png.width == picture.width && png.height == picture.height);
  for (std::size_t k = 0; k < picture.pixels.size(); ++k) {
    const std::uint8_t index = picture.pixels[k];
    check((png.pixels[k].alpha == 0) == (index == Sprite::clear));
    if (index == Sprite::clear) continue;
    const platform::Rgb colour = picture.colours[index];
    check(png.pixels[k] == Rgba{colour.red, colour.green, colour.blue, 255});
  }
  return 0;
}
