#pragma once

#include <string_view>

// The Linux virtual console's palette: ESC ] P n rrggbb sets the colour that its SGR colour n shows
// (n one hex digit: 0..7 for 30..37, 8..15 for the bright 90..97), ESC ] R puts the console's own
// palette back. Set to the grid's exact colours, the 16-colour picture is the exact picture.
namespace tindre::platform::vt {

// All 16 entries, each the grid colour that the 16-colour table draws with that SGR colour.
std::string_view linuxConsolePaletteSetting();
std::string_view linuxConsolePaletteReset();

}  // namespace tindre::platform::vt
