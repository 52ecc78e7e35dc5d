// The pixels of a kitty transmission, read as the terminal reads them: the inflate is stb_image's,
// no part of the writer under test.
#include "support/kitty_pixels.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "picture/png_codec.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace tindre::testing {
namespace {

KittyPixels fromPng(const std::string& png) {
  KittyPixels out;
  // The decoder returns either the image or a string with the reason; on failure the reason is
  // passed on and the size stays 0 by 0.
  const auto read = picture::PngCodec::decode(
      std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  const auto* image = std::get_if<picture::DecodedPng>(&read);
  if (!image) {
    out.error = std::get<std::string>(read);
    return out;
  }
  out.width = image->width;
  out.height = image->height;
  // Only alpha 0 makes a pixel none; any other alpha is dropped and the colour kept as it stands.
  for (const picture::Rgba& pixel : image->pixels)
    out.pixels.push_back(pixel.alpha == 0 ? std::nullopt
                                          : std::optional<platform::Rgb>({pixel.red, pixel.green, pixel.blue}));
  return out;
}

}  // namespace

std::string fromBase64(std::string_view text) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    // Each character adds six bits at the low end. The text must hold only characters of the
    // alphabet up to the padding.
    bits = bits << 6 | static_cast<std::uint32_t>(alphabet.find(c));
    // A byte is due once eight bits wait, and the rest stay for the next. "TW" is 19 and 22, so
    // bits is 1238 with count 12; shifted right by 4 that gives 77, 'M', and four bits remain.
    if ((count += 6) >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

std::map<std::string, std::string> kittyKeys(std::string_view keys) {
  std::map<std::string, std::string> out;
  while (!keys.empty()) {
    const std::size_t comma = keys.find(',');
    const std::string_view pair = keys.substr(0, comma);
    const std::size_t equals = pair.find('=');
    // A key without '=' gets an empty value, and a key given twice keeps its last value.
    out[std::string(pair.substr(0, equals))] =
        equals == std::string_view::npos ? "" : std::string(pair.substr(equals + 1));
    // The last pair has no comma: npos + 1 would wrap to 0 and the loop would never end, so the
    // view is emptied instead.
    keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
  }
  return out;
}

KittyPixels kittyPixels(const std::map<std::string, std::string>& keys, std::string_view base64) {
  // An absent key reads as empty text, so a command without f ends in the format error below.
  const auto key = [&](const std::string& name) {
    const auto found = keys.find(name);
    return found == keys.end() ? std::string() : found->second;
  };
  std::string data = fromBase64(base64);
  // A PNG carries its own size, so s and v are not consulted.
  if (key("f") == "100") return fromPng(data);
  KittyPixels out;
  if (key("f") != "32") {
    out.error = "format f=" + key("f");
    return out;
  }
  if (key("o") == "z") {
    int length = 0;
    // The inflated buffer is allocated by stb_image and owned here: it is copied into data, then
    // freed.
    char* inflated = stbi_zlib_decode_malloc(data.data(), static_cast<int>(data.size()), &length);
    if (!inflated) {
      out.error = "the zlib stream does not inflate";
      return out;
    }
    data.assign(inflated, static_cast<std::size_t>(length));
    std::free(inflated);
  }
  const int width = std::atoi(key("s").c_str()), height = std::atoi(key("v").c_str());
  // Four bytes a pixel: 3 by 2 needs exactly 24. A missing size reads as 0 and is refused, and the
  // exact match keeps the loop's reads at offsets 0 to 3 within data.
  if (width <= 0 || height <= 0 || data.size() != static_cast<std::size_t>(width) * height * 4) {
    out.error = "RGBA of " + std::to_string(data.size()) + " bytes for " + key("s") + "x" + key("v");
    return out;
  }
  out.width = width;
  out.height = height;
  for (std::size_t at = 0; at < data.size(); at += 4) {
    const auto channel = [&](std::size_t k) { return static_cast<std::uint8_t>(data[at + k]); };
    out.pixels.push_back(channel(3) == 0 ? std::nullopt
                                         : std::optional<platform::Rgb>({channel(0), channel(1), channel(2)}));
  }
  return out;
}

}  // namespace tindre::testing
