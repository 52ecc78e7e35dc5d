#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tindre::json_colours {

constexpr std::uint16_t allBits = 0xFFFF;
constexpr std::uint16_t colourBits = 0x7FFF;  // what an 8-bit or 5-bit colour says
constexpr std::int64_t lastCreature = 32767;

// One way a colour is given: the byte pair, "value", "rgb", or "r", "g" and "b". The 8-bit and
// 5-bit forms say nothing of bit 15.
struct ColourForm {
  std::string_view what;
  std::uint16_t value = 0;
  std::uint16_t bits = allBits;
  std::optional<std::string> note;  // an "rgb" the 15 bits cannot hold
};

// The one colour the forms say, or why they cannot be settled.
std::variant<ColourForm, std::string> settle(std::span<const ColourForm> forms);

}  // namespace tindre::json_colours
