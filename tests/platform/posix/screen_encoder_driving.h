#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vt/screen_encoder.h"

namespace tindre::platform::vt::testing {

// The bytes of the next frame, taken out of the encoder as a display's flush takes them.
inline std::string frame(ScreenEncoder& encoder) {
  encoder.encodeFrame();
  std::string bytes = encoder.bytes();
  encoder.clearBytes();
  return bytes;
}

// Text drawn from the cell on, in colour 15.
inline void print(ScreenEncoder& encoder, int row, int column, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    encoder.drawGlyph(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), 15);
}

}  // namespace tindre::platform::vt::testing
