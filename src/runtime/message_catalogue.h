#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tindre {

// Message numbers: 0x1000 + n is run-time error n; the 0x80, 0x98 and 0x9A groups are fixed texts.
namespace message {
inline constexpr std::uint16_t RedoFromStart = 0x8000;
inline constexpr std::uint16_t HitAnyKey = 0x8007;
inline constexpr std::uint16_t In = 0x8008;
inline constexpr std::uint16_t Module = 0x800B;
inline constexpr std::uint16_t AtAddress = 0x800C;
inline constexpr std::uint16_t Break = 0x800D;
inline constexpr std::uint16_t FloatingPointNotLoaded = 0x9A02;
inline constexpr std::uint16_t StartUpOutOfMemory = 0x9A07;  // memory ran out before the script
inline constexpr std::uint16_t LowLevelLead = 0x9AFF;
inline constexpr std::uint16_t Unprintable = 0x10FF;
}  // namespace message

// The program's module name, 8 characters, as the fatal report prints it.
inline constexpr std::string_view moduleName = "TINDRE  ";

class MessageCatalogue {
 public:
  // The text of a message number, or nothing when the number has no entry.
  static std::optional<std::string_view> textOf(std::uint16_t number);
  // The message of an error code: codes below 256 are run-time errors; "Unprintable error" when
  // there is no entry, so every code has one.
  static std::string_view messageOfError(std::uint16_t code);
};

}  // namespace tindre
