#pragma once

#include <optional>

#include "platform/vt/colour_depth.h"

namespace tindre::platform::vt {

// What a terminal's own description (its terminfo entry) says it has. The defaults are what the
// display assumes of a terminal it knows nothing about: an xterm's.
struct TerminalDescription {
  int colours = 0;                // max_colors; 0 or 1: no colour at all
  bool directColour = false;      // the RGB or Tc flag, or 2^24 colours
  bool cursorAddressing = true;   // cup
  bool alternateScreen = true;    // smcup
  bool scrollRegion = true;       // csr
  bool scrollUpByCount = true;    // indn: CSI n S
  bool deleteInsertLine = true;   // dl1 and il1: CSI M, CSI L
  bool backColourErase = true;    // bce
  bool cursorVisibility = true;   // civis, cnorm: CSI ? 25 l / h
  bool cursorShapes = true;       // Ss: CSI n SP q
  bool bracketedPaste = true;     // BE: CSI ? 2004 h
  bool saveRestoreCursor = true;  // sc, rc: ESC 7, ESC 8
  bool eraseCharacters = true;    // ech: CSI n X
  bool repeatCharacter = true;    // rep: CSI n b after the character
  bool clipboard = false;         // Ms: OSC 52 sets the system clipboard
};

// The sequences the display may send, decided once at start.
struct TerminalTraits {
  bool alternateScreen = true;
  // How the band scrolls: CSI S in the scroll region; else a line feed (IND) at the region's
  // bottom margin; else delete and insert line; else the rows are sent again.
  bool scrollRegion = true;
  bool scrollUpByCount = true;
  bool deleteInsertLine = true;
  bool cursorVisibility = true;
  bool cursorShapes = true;
  bool bracketedPaste = true;
  bool saveRestoreCursor = true;
  // A view's runs of one cell: CSI n X erases n cells in the background in force, CSI n b repeats
  // the character just written. Only where the description says so: not every terminal that
  // otherwise passes for an xterm has them.
  bool eraseCharacters = false;
  bool repeatCharacter = false;
  // DECLRMM and DECSLRM: scrolling can be kept to the grid's columns.
  bool leftRightMargins = false;
  // The kitty keyboard protocol's flags are pushed with the grid and popped with it (known only
  // once the terminal has answered its query).
  bool keyboardProtocol = false;
  // OSC 52 sets the system clipboard: where the description says so (Ms), or the terminal names
  // itself as one that takes it by default. Nowhere else: an unknown terminal might show it.
  bool clipboard = false;
  friend bool operator==(const TerminalTraits&, const TerminalTraits&) = default;
};

// How the colours reach the terminal: the depth they are drawn at, and whether the terminal is
// the Linux console, whose 16 colours are set to the grid's exact ones while the grid is in force
// (and put back whenever the terminal is given back).
struct DisplayColours {
  ColourDepth depth = ColourDepth::TrueColour;
  bool setsConsolePalette = false;
  // Whether the terminal erases and scrolls in the background colour in force (bce). GNU screen
  // does not: there the grid's blanks are written as black spaces.
  bool erasesInBackground = true;
};

// What the terminal gets: its description where there is one, the environment where it says more
// (24-bit colour, a terminal that names itself), the rules of the environment alone where there
// is no description.
struct TerminalProfile {
  DisplayColours colours;
  bool lineMode = false;  // no cursor addressing: lines, not the grid
  TerminalTraits traits;
};

// The depth asked for on the command line wins over everything, NO_COLOR included.
TerminalProfile decideTerminalProfile(std::optional<ColourDepth> asked,
                                      const EnvironmentLookup& environment,
                                      const std::optional<TerminalDescription>& description);

}  // namespace tindre::platform::vt
