#pragma once

#include <array>

#include "platform/display.h"

namespace tindre::platform {

// A cell beside the grid: a printable ASCII character, or a picture's half block, in a colour over
// a background. The default is a blank over black, as the grid's own blank cells are.
struct PanelCell {
  char glyph = ' ';
  Rgb foreground;
  Rgb background;
  friend bool operator==(const PanelCell&, const PanelCell&) = default;
};

// The half blocks a picture beside the grid is drawn with (their code page 437 codes).
inline constexpr char panelUpperHalf = static_cast<char>(0xDF);
inline constexpr char panelLowerHalf = static_cast<char>(0xDC);

// The columns right of the grid, on its 30 rows.
inline constexpr int panelColumns = 24;
inline constexpr int panelFirstColumn = gridColumns + 1;
// The narrowest terminal that shows the panel: the grid keeps its place at the top left.
inline constexpr int panelTerminalColumns = gridColumns + panelColumns;

using PanelRow = std::array<PanelCell, panelColumns>;
using PanelPicture = std::array<PanelRow, gridRows>;

// What a display that has room beside the grid can show there. It shows the picture only while
// the terminal is at least panelTerminalColumns wide (and large enough for the grid), keeps it
// through resizes and repaints, and gives it back with the grid. Nothing of it reaches the grid.
class SidePanel {
 public:
  virtual ~SidePanel() = default;

  // Replaces what the panel shows; sent with the display's next flush.
  virtual void showPanel(const PanelPicture& picture) = 0;
};

}  // namespace tindre::platform
