// The Linux console's palette set to the grid's exact colours, and its own put back.
#include "platform/vt/linux_console_palette.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/grid_palette.h"
#include "platform/vt/colour_mapping.h"

namespace tindre::platform::vt {
namespace {

constexpr std::size_t entryLength = 10;  // ESC ] P n rr gg bb

// Each console entry must be set by exactly one grid colour, or a console colour keeps its old
// value.
static_assert([] {
  std::array<bool, 16> taken{};
  for (const std::uint8_t sgr : gridColoursIn16) {
    if (sgr >= taken.size() || taken[sgr]) return false;
    taken[sgr] = true;
  }
  return true;
}());

constexpr char hexDigit(int value) {
  return "0123456789abcdef"[value & 0xF];
}

// Prepared once, as bytes a signal handler can write unchanged.
constexpr std::array<char, 16 * entryLength> settingBytes = [] {
  std::array<char, 16 * entryLength> bytes{};
  std::size_t at = 0;
  const auto put = [&](char c) { bytes[at++] = c; };
  const auto putLevel = [&](std::uint8_t level) {
    put(hexDigit(level >> 4));
    put(hexDigit(level));
  };
  std::array<Rgb, 16> shownBy{};  // console entry -> the grid colour drawn with that SGR colour
  for (std::size_t grid = 0; grid < gridPalette.size(); ++grid)
    shownBy[gridColoursIn16[grid]] = gridPalette[grid];
  for (std::size_t entry = 0; entry < shownBy.size(); ++entry) {
    put('\x1b');
    put(']');
    put('P');
    put(hexDigit(static_cast<int>(entry)));
    putLevel(shownBy[entry].red);
    putLevel(shownBy[entry].green);
    putLevel(shownBy[entry].blue);
  }
  return bytes;
}();

constexpr std::string_view resetBytes = "\x1b]R";

}  // namespace

std::string_view linuxConsolePaletteSetting() {
  return {settingBytes.data(), settingBytes.size()};
}

std::string_view linuxConsolePaletteReset() {
  return resetBytes;
}

}  // namespace tindre::platform::vt
