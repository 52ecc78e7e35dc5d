// The Linux console's palette bytes, pinned, in the order the 16-colour table draws.
#include "platform/vt/linux_console_palette.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "console/text_screen.h"
#include "platform/vt/colour_mapping.h"

namespace tindre::platform::vt {
namespace {

using namespace std::literals;

TEST(LinuxConsolePaletteTest, SettingAndResetBytes) {
  EXPECT_EQ(linuxConsolePaletteSetting(),
            "\x1b]P0000000\x1b]P1aa0000\x1b]P200aa00\x1b]P3aa5500"
            "\x1b]P40000aa\x1b]P5aa00aa\x1b]P600aaaa\x1b]P7aaaaaa"
            "\x1b]P8555555\x1b]P9ff5555\x1b]Pa55ff55\x1b]Pbffff55"
            "\x1b]Pc5555ff\x1b]Pdff55ff\x1b]Pe55ffff\x1b]Pfffffff"sv);
  EXPECT_EQ(linuxConsolePaletteReset(), "\x1b]R"sv);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What the console's palette holds after the bytes, read as the console reads them: ESC ] P and
// then exactly seven hex digits, the entry and the colour.
std::array<std::optional<Rgb>, 16> consolePaletteAfter(std::string_view bytes) {
  std::array<std::optional<Rgb>, 16> entries{};
  while (!bytes.empty()) {
    if (bytes.size() < 10 || !bytes.starts_with("\x1b]P")) {
      ADD_FAILURE() << "not a palette entry at: " << bytes.size() << " bytes from the end";
      return entries;
    }
    std::array<int, 7> digits{};
    for (std::size_t i = 0; i < digits.size(); ++i) {
      digits[i] = hexValue(bytes[3 + i]);
      if (digits[i] < 0) ADD_FAILURE() << "not a hex digit: " << bytes[3 + i];
    }
    const auto level = [&](std::size_t at) {
      return static_cast<std::uint8_t>(digits[at] * 16 + digits[at + 1]);
    };
    const auto entry = static_cast<std::size_t>(digits[0]);
    if (entries[entry]) ADD_FAILURE() << "entry " << entry << " set twice";
    entries[entry] = Rgb{level(1), level(3), level(5)};
    bytes.remove_prefix(10);
  }
  return entries;
}

// The SGR colour (0..15) that the 16-colour text selects as foreground.
int sgrColourOf(std::string_view text) {
  if (text.starts_with("22;")) text.remove_prefix(3);
  const int number = std::stoi(std::string(text));
  if (number >= 30 && number <= 37) return number - 30;
  if (number >= 90 && number <= 97) return number - 90 + 8;
  ADD_FAILURE() << "not a 16-colour foreground: " << text;
  return 0;
}

// The console's entry n is the colour of SGR colour n: once set, each grid colour drawn by the
// 16-colour table shows exactly.
TEST(LinuxConsolePaletteTest, EachSgrColourShowsTheGridColourDrawnWithIt) {
  const auto entries = consolePaletteAfter(linuxConsolePaletteSetting());
  for (std::size_t entry = 0; entry < entries.size(); ++entry)
    EXPECT_TRUE(entries[entry].has_value()) << "entry " << entry << " left as it was";
  for (std::size_t grid = 0; grid < gridPalette.size(); ++grid) {
    std::string text;
    appendColourSgr(text, ColourDepth::Basic16, ColourLayer::Foreground, gridPalette[grid]);
    const auto shown = entries[static_cast<std::size_t>(sgrColourOf(text))];
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, gridPalette[grid]) << "grid colour " << grid << " drawn as " << text;
  }
}

}  // namespace
}  // namespace tindre::platform::vt
