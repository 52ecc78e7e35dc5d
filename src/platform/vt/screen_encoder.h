#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/side_panel.h"
#include "platform/vt/colour_depth.h"
#include "platform/vt/colour_mapping.h"
#include "platform/vt/palette_answers.h"
#include "platform/vt/terminal_traits.h"

namespace tindre::platform::vt {

// A grid's size in cells (at least 2 rows): the editor's stays fixed, a view beside it follows the
// terminal (resizeGrid). Its scroll band is every row but the last.
struct GridSize {
  int rows = gridRows;
  int columns = gridColumns;
};

// The display's picture as the bytes a VT terminal needs to show it: a grid of cells (the
// editor's 80x30 unless another size is given) at the top-left of the alternate screen. Pure: it
// keeps the grid it was asked to show (back) and what the terminal shows once the bytes so far are
// written (front), and encodeFrame appends only the cells that differ. Whoever owns the terminal
// writes bytes() and then calls clearBytes.
//
// While the terminal is smaller than the grid a frame is a one-line notice instead; drawing goes
// on into the copy, and the first frame after the terminal is large enough again draws it whole.
//
// Beside the grid, on a terminal wide enough for the panel's columns too, it shows the side
// panel's picture the same way, cell by cell; the grid's own cells are sent exactly as without it.
class ScreenEncoder {
 public:
  // Only the sequences the terminal has (traits) are sent.
  explicit ScreenEncoder(DisplayColours colours = {}, GridSize grid = {},
                         TerminalTraits traits = {});

  // The terminal's size in cells; 0 in either when the terminal does not report it, which is
  // given the benefit of the doubt (some serial lines).
  struct TerminalSize {
    int rows = 0;
    int columns = 0;
  };

  // The modes of the grid, and a full draw at the next frame. Nothing when already in the grid.
  void enterGrid(TerminalSize size);
  // The terminal was given back and taken again (a job-control stop): its modes and picture are
  // unknown, so the modes are sent again and the whole picture drawn at the next frame.
  void reenterGrid(TerminalSize size);
  // Forgets the grid and drops what was gathered, which would only flash before the main screen
  // comes back; the caller sends resetSequence if the grid ever reached the terminal.
  void leaveGrid();
  // The terminal's size has changed (or was learnt again): it may have cut or moved what it
  // showed, so the next frame draws everything again, or the notice while it is too small.
  void resize(TerminalSize size);

  // A view beside the editor: the grid takes another size (the whole picture is drawn again at
  // the next frame, from cells drawn anew), and the terminal reports the mouse while it is
  // entered (asked before enterGrid; the reset then switches the reports off again).
  void resizeGrid(GridSize grid);
  void reportPointer();
  // The grid is a view's picture: its rows go out in runs of one cell (repeated or erased where
  // the terminal can) with the cheapest cursor moves. The editor's grid keeps the bytes it has
  // always sent.
  void drawAsPicture() { picture_ = true; }

  void setPalette(const Palette& colours);
  void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour);
  // A cell in colours of its own rather than the palette's.
  void drawCell(int row, int column, std::uint8_t code, Rgb foreground, Rgb background);
  void showCursor(int row, int column, CursorShape shape);
  void hideCursor();
  // The band's rows 2.. up by one, its last row blank; the terminal's scroll region does it, not
  // a redraw.
  void scrollBand();
  void blankRows(int first, int last);
  void bell();
  // The text to the system clipboard by OSC 52, where the terminal takes it; false where not.
  bool copyToClipboard(std::string_view text);
  // What the columns right of the grid show; forgotten with the grid.
  void setPanel(const PanelPicture& picture);
  // A picture the terminal draws in sequences of its own over the cells, in pieces each from a
  // cell on: a piece is sent after the cells of the next frame when it differs from the last one
  // in its place, and all are sent again after every full redraw. `removal` takes them off the
  // screen (it is part of the way back); without one, the cells are drawn again over them where
  // the pieces do not cover the last ones in place. No pieces show none.
  struct OverlayPiece {
    int row = 1;
    int column = 1;
    std::string drawing;
    friend bool operator==(const OverlayPiece&, const OverlayPiece&) = default;
  };
  void setOverlay(std::vector<OverlayPiece> pieces, std::string removal, bool coversLast);
  // Colours drawn through entries of the terminal's 256-colour palette: a cell drawn in a stand-in
  // colour shows the entry, which is set to the colour (OSC 4) before the next frame's cells
  // whenever it changes, and again after every full redraw. A change of colour is then the entry's
  // alone, not every cell's. The way back sets each entry ever used to the colour it had before
  // (`original`, as the terminal told it), so that a palette the user set stays theirs.
  struct PaletteEntry {
    Rgb standIn;
    int entry = 0;
    Rgb colour;
    EntryColour original;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
  };
  void setPaletteEntries(std::vector<PaletteEntry> entries);

  // What has changed since the last frame, the cursor last; nothing outside the grid.
  void encodeFrame();

  const std::string& bytes() const { return out_; }
  void clearBytes() { out_.clear(); }

  bool inGrid() const { return inGrid_; }
  bool tooSmall() const { return tooSmall_; }
  // Whether the terminal has room for the panel beside the grid; not when its width is unknown.
  bool panelShown() const { return drawing() && size_.columns >= grid_.columns + panelColumns; }

  // What gives the terminal back; also what the emergency handlers write.
  std::string_view resetSequence() const { return reset_; }
  const DisplayColours& colours() const { return colours_; }
  const TerminalTraits& traits() const { return traits_; }
  // The terminal answered that it has the kitty keyboard protocol: its flags are pushed with the
  // grid (at once, with the next frame, when the grid is already entered) and popped on the way
  // back.
  void useKeyboardProtocol();
  const GridSize& gridSize() const { return grid_; }
  // The notice shown while the terminal is smaller than a grid of that size.
  static std::string tooSmallNotice(GridSize grid = {});

 private:
  // A cell as it looks: every blank glyph is kept as code 0 in colour 0.
  struct Cell {
    std::uint8_t code = 0;
    std::uint8_t colour = 0;
    // drawCell's: the colours below stand in place of the palette's (a blank shows background).
    bool ownColours = false;
    Rgb foreground;
    Rgb background;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  // A cell the terminal erased in its own background, not the grid's: blank, but not black.
  static const Cell unpainted;
  using Row = std::vector<Cell>;
  using Grid = std::vector<Row>;

  struct Cursor {
    bool shown = false;
    int row = 1;
    int column = 1;
    CursorShape shape = CursorShape::Block;
  };

  // What the terminal's own state is once the gathered bytes have been written; nothing means
  // not known, so the next use sends it.
  struct TerminalState {
    int row = 0;  // 0: the position is not known
    int column = 0;
    std::optional<Rgb> foreground;
    std::optional<Rgb> background;
    bool cursorVisible = false;
    std::optional<CursorShape> cursorShape;
  };

  void learnSize(TerminalSize size);
  int bandBottom() const { return grid_.rows - 1; }
  bool inGridCell(int row, int column) const;
  // The rows the panel shows beside the grid: its own, or the grid's if that has fewer.
  int panelRows() const;
  bool drawing() const { return inGrid_ && !tooSmall_; }
  void repaint();
  void sendNotice();
  void sendRow(int row);
  void sendRowInRuns(int row);
  // `count` cells from (row, column) on, all the same; `next` is the row's next column to send
  // after them, 0 for none.
  void sendRun(int row, int column, int count, const Cell& cell, int next);
  void usePenFor(const Cell& cell);
  // colourAsSent at the encoder's depth, remembered: a view draws the same few colours into
  // every cell of every frame, and the nearest palette entry is a search.
  Rgb asSent(Rgb colour);
  void eraseRestOfRow(int row, int column);
  void sendGlyph(int row, int column, const Cell& cell);
  void sendPanel();
  void sendPanelCell(int row, int column, const PanelCell& cell);
  // The terminal erased (or scrolled in) a panel row: it now shows blanks in colour 0.
  void erasedPanelRow(int row);
  void sendCursor();
  void sendOverlay();
  void sendPaletteEntries();
  // A colour of the pen: its palette entry where it is a stand-in for one.
  void appendPenColour(ColourLayer layer, Rgb colour);
  void moveTo(int row, int column);
  // The shortest sequence that takes the cursor from (fromRow, fromColumn) to (row, column); a
  // from-row of 0 is a position not known.
  std::string cheapestMove(int fromRow, int fromColumn, int row, int column) const;
  // The cells from..to-1 of the row written again as the terminal shows them, where the pen in
  // force writes them so and that takes fewer than `within` bytes; nothing otherwise.
  std::string rewrittenCells(int row, int from, int to, std::size_t within) const;
  void usePen(std::optional<Rgb> foreground, Rgb background);
  void sendEnterSequence();
  // Keeps the scroll to the grid's columns while the panel stands beside them, where the
  // terminal can.
  void placeMargins();
  std::string resetBytes() const;
  // What the terminal shows in a row it has just erased or scrolled in.
  Row erasedRow() const;

  DisplayColours colours_;
  GridSize grid_;
  TerminalTraits traits_;
  std::string reset_;
  std::string bandRegion_;
  std::string notice_;
  Palette palette_{};
  Grid back_;
  Grid front_;
  PanelPicture panelBack_{};
  PanelPicture panelFront_{};
  std::vector<PaletteEntry> entries_;
  std::vector<bool> entriesPending_;
  // For the way back: each entry ever set, with the colour it had before.
  std::vector<std::pair<int, EntryColour>> entriesUsed_;
  struct Overlay {
    std::vector<OverlayPiece> pieces;
    std::vector<bool> pending;
    std::string removal;
  } overlay_;
  Cursor cursor_;
  TerminalState terminal_;
  std::string out_;
  TerminalSize size_;
  bool inGrid_ = false;
  bool tooSmall_ = false;
  bool repaintAll_ = false;
  bool noticePending_ = false;
  bool pointer_ = false;
  bool picture_ = false;
  struct SentColour {
    bool known = false;
    Rgb colour;
    Rgb sent;
  };
  std::array<SentColour, 256> sentColours_{};
  bool marginsSet_ = false;      // the terminal's left and right margins are the grid's now
  bool marginsEverSet_ = false;  // so the way back must clear them
};

// The colours decided once at start: the depth asked for on the command line, which wins over
// everything the environment says (NO_COLOR included), or else the one the environment promises;
// the Linux console's palette is set when it draws in its 16 colours; GNU screen (TERM screen*
// outside tmux) erases in its own background.
DisplayColours decideColours(std::optional<ColourDepth> asked,
                             const EnvironmentLookup& environment);

}  // namespace tindre::platform::vt
