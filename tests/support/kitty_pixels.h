#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace tindre::testing {

// Base64 text as bytes (the payload of kitty's and iTerm2's images).
std::string fromBase64(std::string_view text);

// A kitty graphics command's keys ("a=T,f=32,s=3" as a=T, f=32, s=3).
std::map<std::string, std::string> kittyKeys(std::string_view keys);

// The pixels a kitty terminal reads from a transmission (its keys and its whole base64 payload):
// a PNG (f=100) through the program's own reader, or RGBA (f=32), deflated where o=z, through
// stb_image's inflate; a pixel of alpha 0 is none. Empty, with the reason, where it reads none.
struct KittyPixels {
  int width = 0;
  int height = 0;
  std::vector<std::optional<platform::Rgb>> pixels;
  std::string error;
};
KittyPixels kittyPixels(const std::map<std::string, std::string>& keys, std::string_view base64);

}  // namespace tindre::testing
