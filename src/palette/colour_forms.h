#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "palette/colour_format.h"

namespace tindre {

// A colour as the command line reads it: kept as it is, or the 16-bit value to store.
struct TypedColour {
  std::optional<std::uint16_t> value;  // nothing: "=", keep the colour
  // What an 8-bit colour that the 15 bits cannot hold became: "#FF3920 -> #FF3921".
  std::optional<std::string> note;
  friend bool operator==(const TypedColour&, const TypedColour&) = default;
};

// The forms a colour is typed in: "#RRGGBB", "#RGB", "R,G,B" with each channel 0..31 (the stored
// 5 bits), "0xNNNN" or "$NNNN" (the 16-bit value as stored, bit 15 included), and "=".
class ColourForms {
 public:
  static std::variant<TypedColour, std::string> read(std::string_view typed);

  // An 8-bit channel to the 5 bits the format keeps, rounded to the nearest.
  static constexpr std::uint8_t narrowed(unsigned channel8) {
    return static_cast<std::uint8_t>((channel8 * 31 + 127) / 255);
  }
  // The 15-bit value nearest to an 8-bit colour.
  static constexpr std::uint16_t valueOf(Rgb rgb) {
    return static_cast<std::uint16_t>(narrowed(rgb.red) | narrowed(rgb.green) << 5 |
                                      narrowed(rgb.blue) << 10);
  }
  // The note for an 8-bit colour that became another, as the user typed it; nothing when the
  // 15 bits hold it exactly.
  static std::optional<std::string> noteFor(std::string_view typed, Rgb rgb);
};

}  // namespace tindre
