// The display's grid, cursor and modes encoded as VT escape sequences.
//
// The sequences it relies on (xterm and its descendants; all are ECMA-48 or DEC private modes
// that libvterm, VTE, kitty, alacritty, tmux and the Linux console understand):
//
//   ESC [ ? 1049 h / l     alternate screen on (saving the cursor) / off (restoring it)
//   ESC [ ? 25 l / h       cursor hidden / shown
//   ESC [ ? 7 l / h        autowrap off / on
//   ESC [ ? 2004 h / l     bracketed paste on / off
//   ESC [ ? 1000 h / l     mouse press and release reports on / off (a view beside the editor)
//   ESC [ ? 1006 h / l     those reports in the SGR form, with no limit on the cell numbers
//   ESC [ 2 SP q, 4 SP q   steady block / steady underline cursor; ESC [ 0 SP q the default shape
//   ESC [ 38;2;R;G;B m     24-bit foreground;  ESC [ 48;2;R;G;B m  24-bit background
//   ESC [ 38;5;N m         256-colour foreground; ESC [ 48;5;N m  background (30..37, 90..97 and
//                          40 at 16 colours; none at all without colour)
//   ESC ] P n rrggbb       the Linux console's colour n set;  ESC ] R  its own palette back
//   ESC ] 52 ; c ; D BEL   the system clipboard set to base64 D (only where the terminal takes it)
//   ESC [ 0 m              all attributes back to the terminal's defaults
//   ESC [ 39 m             the terminal's default foreground
//   ESC [ r ; c H          cursor to row r, column c;  ESC [ n C  cursor n columns right
//   ESC [ n D, A, B; CR, BS   a view's cursor n columns left, rows up, rows down; to column 1,
//                          one column left
//   ESC [ n X, ESC [ n b   a view's runs: n cells erased in the background in force, the
//                          character just written n times more (only where terminfo has ech, rep)
//   ESC [ 1;B r, ESC [ r   scroll region rows 1..B (the band) / the whole screen (both home the
//                          cursor)
//   ESC [ S                scroll the region up one row, where the terminal has it (indn); else
//   ESC D                  IND at the region's bottom margin, or without a region
//   ESC [ M, ESC [ L       delete line at the top, insert line at the band's bottom
//   ESC [ ? 69 h, ESC [ 1;80 s, ESC [ ? 69 l   left and right margins on, set to the grid's
//                          columns, off (only where the terminal is known to keep them)
//   ESC 7, ESC 8           save and restore the cursor with its colours (DECSC, DECRC)
//   ESC [ > 1 u, ESC [ < u the kitty keyboard protocol's "disambiguate" flag pushed, popped
// Each mode only where the terminal has it (see TerminalTraits): without an alternate screen the
// way back clears the screen instead.
// A picture over the cells comes in the sequences of its kind (picture_encoding.cpp).
//   ESC ] 4 ; n ; rgb:rr/gg/bb ESC \   palette entry n set (a picture drawn as cells, where the
//                          terminal told the entry's colour), and on the way back set again to
//                          what it told (rgb:rrrr/gggg/bbbb where two digits would not say it)
//   ESC [ 2 J, ESC [ K     erase the screen / the rest of the row, in the current background
//   CAN (0x18)             cancels a sequence cut short, so the reset after it is read whole
//   BEL (0x07)             the bell
//
// Erasing and scrolling rely on the terminal filling with the current background colour (bce),
// which is why the black background is always in force before either (without colour, the
// terminal's own background is). Where the terminal fills with its own (GNU screen), the blanks
// are written as black spaces instead.

#include "platform/vt/screen_encoder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/vt/colour_mapping.h"
#include "platform/vt/linux_console_palette.h"
#include "text/code_page_437.h"
#include "text/utf8_text.h"

namespace tindre::platform::vt {

using text::appendUtf8;
using text::glyphOf;

namespace {

// Entering the grid, each where the terminal has it:
constexpr std::string_view alternateScreenOn = "\x1b[?1049h";  // the shell's screen kept apart
constexpr std::string_view keyboardProtocolPush = "\x1b[>1u";  // Esc and Alt unambiguous
constexpr std::string_view autowrapOff = "\x1b[?7l";  // the last column must not wrap or scroll
constexpr std::string_view osc52Start = "\x1b]52;c;";  // the clipboard's selection, base64 after
constexpr std::string_view bracketedPasteOn = "\x1b[?2004h";  // a paste arrives marked
// Known attributes: nothing but the colours is ever set.

// The Linux console's palette, when it was set, comes back right after the CAN.
constexpr std::string_view cancelByte = "\x18";  // end any sequence a cut-short write left open
constexpr std::string_view marginsOff = "\x1b[?69l";  // left and right margins cleared
constexpr std::string_view keyboardProtocolPop = "\x1b[<u";
constexpr std::string_view alternateScreenOff = "\x1b[?1049l";  // the cursor where the shell had it
constexpr std::string_view autowrapOn = "\x1b[?7h";
constexpr std::string_view bracketedPasteOff = "\x1b[?2004l";
constexpr std::string_view defaultCursorShape = "\x1b[0 q";
constexpr std::string_view marginsOn = "\x1b[?69h";
constexpr std::string_view lineFeedAtMargin =
    "\x1b"
    "D";  // IND: scrolls the region at its bottom
constexpr std::string_view deleteLine = "\x1b[M";
constexpr std::string_view saveCursor =
    "\x1b"
    "7";  // DECSC: the position and the colours
constexpr std::string_view restoreCursor =
    "\x1b"
    "8";
constexpr std::string_view insertLine = "\x1b[L";

constexpr std::string_view pointerOnSequence = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view pointerOffSequence = "\x1b[?1006l\x1b[?1000l";

constexpr std::string_view hideCursorSequence = "\x1b[?25l";
constexpr std::string_view showCursorSequence = "\x1b[?25h";
constexpr std::string_view blockCursorSequence = "\x1b[2 q";
constexpr std::string_view underlineCursorSequence = "\x1b[4 q";
constexpr std::string_view defaultAttributes = "\x1b[0m";
constexpr std::string_view defaultForeground = "\x1b[39m";
constexpr std::string_view wholeScreenRegion = "\x1b[r";
constexpr std::string_view scrollRegionUp = "\x1b[S";
constexpr std::string_view eraseScreen = "\x1b[2J";
constexpr std::string_view eraseRestOfLine = "\x1b[K";
constexpr std::string_view cursorHome = "\x1b[H";
constexpr std::string_view controlSequenceIntroducer = "\x1b[";
constexpr char bellByte = '\a';

// Short, so that the numbers still show on a narrow terminal (autowrap is off).
std::string noticeFor(int rows, int columns) {
  return "Please resize to at least " + std::to_string(columns) + " columns and " +
         std::to_string(rows) + " rows";
}

// The text in rows of at most `width` characters, broken at blanks where it can be; a word longer
// than the width is cut. A width of 0 (not known) keeps the text on one row.
std::vector<std::string_view> wrappedLines(std::string_view text, int width) {
  std::vector<std::string_view> lines;
  const auto limit = static_cast<std::size_t>(width);
  while (!text.empty()) {
    if (width <= 0 || text.size() <= limit) {
      lines.push_back(text);
      break;
    }
    std::size_t cut = text.rfind(' ', limit);
    const bool atBlank = cut != std::string_view::npos && cut > 0;
    if (!atBlank) cut = limit;
    lines.push_back(text.substr(0, cut));
    text.remove_prefix(atBlank ? cut + 1 : cut);
  }
  return lines;
}

bool isBlankGlyph(char32_t glyph) {
  return glyph == U' ' || glyph == U'\u00A0';
}

// The panel's characters are its own labels; anything else would reach the terminal raw.
bool isPrintableAscii(char glyph) {
  return glyph >= ' ' && glyph <= '~';
}

// A picture's half blocks beside the grid, sent as their glyphs.
bool isPanelHalfBlock(char glyph) {
  return glyph == platform::panelUpperHalf || glyph == platform::panelLowerHalf;
}

bool isBlank(const auto& cell) {
  return cell.code == 0 && !cell.ownColours;
}

bool rowIsBlank(const auto& row) {
  for (const auto& cell : row)
    if (!isBlank(cell)) return false;
  return true;
}

// The last column of a row that is not blank; the row must hold one.
int lastInkColumn(const auto& row, int columns) {
  while (isBlank(row[columns - 1])) --columns;
  return columns;
}

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

std::string bandRegionFor(int bandBottom) {
  return "\x1b[1;" + std::to_string(bandBottom) + "r";
}

}  // namespace

DisplayColours decideColours(std::optional<ColourDepth> asked,
                             const EnvironmentLookup& environment) {
  return decideTerminalProfile(asked, environment, std::nullopt).colours;
}

const ScreenEncoder::Cell ScreenEncoder::unpainted{0, 0xFF, false, {}, {}};

ScreenEncoder::ScreenEncoder(DisplayColours colours, GridSize grid, TerminalTraits traits)
    : colours_(colours),
      grid_{std::max(grid.rows, 2), std::max(grid.columns, 1)},
      traits_(traits),
      bandRegion_(bandRegionFor(bandBottom())),
      notice_(tooSmallNotice(grid_)),
      back_(static_cast<std::size_t>(grid_.rows), Row(static_cast<std::size_t>(grid_.columns))),
      front_(back_) {
  reset_ = resetBytes();
}

ScreenEncoder::Row ScreenEncoder::erasedRow() const {
  return Row(static_cast<std::size_t>(grid_.columns),
             colours_.erasesInBackground ? Cell{} : unpainted);
}

bool ScreenEncoder::inGridCell(int row, int column) const {
  return row >= 1 && row <= grid_.rows && column >= 1 && column <= grid_.columns;
}

int ScreenEncoder::panelRows() const {
  return std::min(grid_.rows, gridRows);
}

void ScreenEncoder::resizeGrid(GridSize grid) {
  grid_ = {std::max(grid.rows, 2), std::max(grid.columns, 1)};
  bandRegion_ = bandRegionFor(bandBottom());
  notice_ = tooSmallNotice(grid_);
  back_.assign(static_cast<std::size_t>(grid_.rows), Row(static_cast<std::size_t>(grid_.columns)));
  front_ = back_;
  if (cursor_.shown && !inGridCell(cursor_.row, cursor_.column)) cursor_.shown = false;
  resize(size_);
}

void ScreenEncoder::reportPointer() {
  pointer_ = true;
  reset_ = resetBytes();
}

void ScreenEncoder::useKeyboardProtocol() {
  if (traits_.keyboardProtocol) return;
  traits_.keyboardProtocol = true;
  reset_ = resetBytes();
  // Answered after the grid was entered: pushed on the grid's screen now, with the next frame.
  if (inGrid_) out_ += keyboardProtocolPush;
}

// The way back undoes each mode the grid set, in the reverse order. Without an alternate screen
// the grid is cleared away, so that the shell starts on a clean screen with the cursor at the top.
std::string ScreenEncoder::resetBytes() const {
  std::string bytes{cancelByte};
  // Off before the rest: the shell must not get mouse reports once its screen is back.
  if (pointer_) bytes += pointerOffSequence;
  // A picture the alternate screen would not take along with it, and the palette's entries.
  bytes += overlay_.removal;
  for (const auto& [entry, original] : entriesUsed_) bytes += entrySetting(entry, original);
  if (colours_.setsConsolePalette) bytes += linuxConsolePaletteReset();
  if (marginsEverSet_) bytes += marginsOff;
  // The scroll region back to the whole screen (which homes the cursor).
  if (traits_.scrollRegion) bytes += wholeScreenRegion;
  if (traits_.keyboardProtocol) bytes += keyboardProtocolPop;
  if (traits_.alternateScreen) {
    bytes += alternateScreenOff;
    bytes += defaultAttributes;
  } else {
    bytes += defaultAttributes;
    bytes += cursorHome;
    bytes += eraseScreen;
  }
  bytes += autowrapOn;
  if (traits_.bracketedPaste) bytes += bracketedPasteOff;
  if (traits_.cursorShapes) bytes += defaultCursorShape;  // the terminal's own cursor shape
  if (traits_.cursorVisibility) bytes += showCursorSequence;
  return bytes;
}

void ScreenEncoder::sendEnterSequence() {
  if (traits_.alternateScreen) out_ += alternateScreenOn;
  // After the switch: the protocol keeps a stack of flags for each screen.
  if (traits_.keyboardProtocol) out_ += keyboardProtocolPush;
  if (traits_.cursorVisibility) out_ += hideCursorSequence;  // until the entry cursor is shown
  out_ += autowrapOff;
  if (traits_.bracketedPaste) out_ += bracketedPasteOn;
  if (pointer_) out_ += pointerOnSequence;
  out_ += defaultAttributes;
  if (colours_.setsConsolePalette) out_ += linuxConsolePaletteSetting();
  marginsSet_ = false;
}

std::string ScreenEncoder::tooSmallNotice(GridSize grid) {
  return noticeFor(grid.rows, grid.columns);
}

void ScreenEncoder::enterGrid(TerminalSize size) {
  if (inGrid_) return;
  learnSize(size);
  sendEnterSequence();
  terminal_ = TerminalState{};
  for (Row& row : back_) std::fill(row.begin(), row.end(), Cell{});
  panelBack_ = {};
  cursor_ = Cursor{};
  inGrid_ = true;
  repaintAll_ = true;
  noticePending_ = tooSmall_;
}

void ScreenEncoder::reenterGrid(TerminalSize size) {
  if (!inGrid_) return;
  learnSize(size);
  out_.clear();
  sendEnterSequence();
  terminal_ = TerminalState{};
  repaintAll_ = true;
  noticePending_ = tooSmall_;
}

void ScreenEncoder::leaveGrid() {
  out_.clear();
  panelBack_ = {};
  inGrid_ = false;
  tooSmall_ = false;
}

void ScreenEncoder::resize(TerminalSize size) {
  learnSize(size);
  if (!inGrid_) return;
  noticePending_ = tooSmall_;
  repaintAll_ = true;
  terminal_.row = 0;
}

void ScreenEncoder::learnSize(TerminalSize size) {
  size_ = size;
  tooSmall_ = size.rows != 0 && size.columns != 0 &&
              (size.rows < grid_.rows || size.columns < grid_.columns);
}

void ScreenEncoder::setPalette(const Palette& colours) {
  if (colours == palette_) return;
  palette_ = colours;
  // Cells already shown change colour with the palette, as the picture's pixels would.
  repaintAll_ = true;
}

void ScreenEncoder::drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) {
  if (!inGridCell(row, column)) return;
  const bool blank = isBlankGlyph(glyphOf(code));
  back_[row - 1][column - 1] =
      blank ? Cell{} : Cell{code, static_cast<std::uint8_t>(colour & 0x0F), false, {}, {}};
}

void ScreenEncoder::drawCell(int row, int column, std::uint8_t code, Rgb foreground,
                             Rgb background) {
  if (!inGridCell(row, column)) return;
  // Kept as the terminal gets them: a cell whose colours change but not what is sent is no change.
  foreground = asSent(foreground);
  background = asSent(background);
  const bool blank = isBlankGlyph(glyphOf(code));
  if (blank && background == asSent(palette_[0])) {
    back_[row - 1][column - 1] = Cell{};
    return;
  }
  // A blank's foreground cannot be seen: kept as one value, so that blanks compare equal.
  back_[row - 1][column - 1] =
      Cell{blank ? std::uint8_t{0} : code, 0, true, blank ? Rgb{} : foreground, background};
}

Rgb ScreenEncoder::asSent(Rgb colour) {
  if (colours_.depth == ColourDepth::TrueColour) return colour;
  SentColour& slot =
      sentColours_[static_cast<std::size_t>((colour.red * 7 + colour.green * 3 + colour.blue) & 0xFF)];
  if (!slot.known || slot.colour != colour) slot = {true, colour, colourAsSent(colours_.depth, colour)};
  return slot.sent;
}

void ScreenEncoder::showCursor(int row, int column, CursorShape shape) {
  if (!inGridCell(row, column)) return;
  cursor_ = Cursor{true, row, column, shape};
}

void ScreenEncoder::hideCursor() {
  cursor_.shown = false;
}

void ScreenEncoder::scrollBand() {
  const int bottom = bandBottom();
  if (bottom < 1) return;
  std::rotate(back_.begin(), back_.begin() + 1, back_.begin() + bottom);
  std::fill(back_[bottom - 1].begin(), back_[bottom - 1].end(), Cell{});
  if (!drawing() || repaintAll_) return;
  // Without a scroll region or line editing the terminal cannot move rows: the next frame sends
  // those that differ.
  if (!traits_.scrollRegion && !traits_.deleteInsertLine) return;
  // The terminal moves its rows as the copy does, so what still differs keeps differing.
  usePen(terminal_.foreground, palette_[0]);
  if (!traits_.scrollRegion) {
    // The rows below the band go up with it and come back down.
    moveTo(1, 1);
    out_ += deleteLine;
    moveTo(bottom, 1);
    out_ += insertLine;
  } else if (traits_.scrollUpByCount) {
    out_ += scrollRegionUp;
  } else {
    moveTo(bottom, 1);
    out_ += lineFeedAtMargin;
  }
  std::rotate(front_.begin(), front_.begin() + 1, front_.begin() + bottom);
  front_[bottom - 1] = erasedRow();
  // Within left and right margins the panel stays where it is.
  if (marginsSet_) return;
  // Otherwise the scroll spans the terminal's whole width: the panel's rows moved up with the
  // grid's, and the next frame puts them back in place.
  const int panelBottom = std::min(bottom, panelRows());
  for (int row = 1; row < panelBottom; ++row) panelFront_[row - 1] = panelFront_[row];
  if (panelBottom == bottom) erasedPanelRow(bottom);
}

void ScreenEncoder::blankRows(int first, int last) {
  if (first < 1) first = 1;
  if (last > grid_.rows) last = grid_.rows;
  for (int row = first; row <= last; ++row)
    std::fill(back_[row - 1].begin(), back_[row - 1].end(), Cell{});
}

void ScreenEncoder::bell() {
  out_.push_back(bellByte);
}

bool ScreenEncoder::copyToClipboard(std::string_view text) {
  if (!traits_.clipboard) return false;
  constexpr std::string_view digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, text.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < n ? static_cast<std::uint8_t>(text[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      encoded += k <= n ? digits[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  out_ += osc52Start;
  out_ += encoded;
  out_.push_back(bellByte);  // the terminator xterm's own Ms uses
  return true;
}

void ScreenEncoder::setPanel(const PanelPicture& picture) {
  for (int row = 1; row <= panelRows(); ++row) {
    for (int column = 1; column <= panelColumns; ++column) {
      PanelCell cell = picture[row - 1][column - 1];
      if (!isPrintableAscii(cell.glyph) && !isPanelHalfBlock(cell.glyph)) cell.glyph = ' ';
      // A blank's colour cannot be seen: kept as one value, so that blanks compare equal.
      if (cell.glyph == ' ') cell.foreground = {};
      panelBack_[row - 1][column - 1] = cell;
    }
  }
}

void ScreenEncoder::encodeFrame() {
  if (!inGrid_) return;
  if (tooSmall_) {
    if (noticePending_) sendNotice();
    return;
  }
  if (repaintAll_) repaint();
  sendPaletteEntries();
  for (int row = 1; row <= grid_.rows; ++row) sendRow(row);
  // After the grid's rows, whose erasing may have reached into the panel's columns.
  if (panelShown()) sendPanel();
  sendOverlay();
  sendCursor();
}

void ScreenEncoder::setOverlay(std::vector<OverlayPiece> pieces, std::string removal,
                               bool coversLast) {
  if (pieces == overlay_.pieces && removal == overlay_.removal) return;
  const bool inPlace = coversLast && pieces.size() == overlay_.pieces.size();
  if (!overlay_.pieces.empty() && !inPlace) {
    if (overlay_.removal.empty())
      repaintAll_ = true;  // what the cells hold is the one way to take it off
    else
      out_ += overlay_.removal;
  }
  std::vector<bool> pending(pieces.size(), true);
  if (inPlace)
    for (std::size_t i = 0; i < pieces.size(); ++i)
      pending[i] = overlay_.pending[i] || pieces[i] != overlay_.pieces[i];
  const bool newRemoval = removal != overlay_.removal;
  overlay_ = {std::move(pieces), std::move(pending), std::move(removal)};
  if (newRemoval) reset_ = resetBytes();
}

void ScreenEncoder::setPaletteEntries(std::vector<PaletteEntry> entries) {
  if (entries == entries_) return;
  std::vector<bool> pending(entries.size(), true);
  for (std::size_t i = 0; i < entries.size() && i < entries_.size(); ++i)
    pending[i] = entriesPending_[i] || entries[i] != entries_[i];
  bool newEntry = false;
  for (const PaletteEntry& entry : entries) {
    // Its colour before is the one known when it was first set: since then it holds ours.
    if (std::find_if(entriesUsed_.begin(), entriesUsed_.end(), [&entry](const auto& used) {
          return used.first == entry.entry;
        }) != entriesUsed_.end())
      continue;
    entriesUsed_.emplace_back(entry.entry, entry.original);
    newEntry = true;
  }
  entries_ = std::move(entries);
  entriesPending_ = std::move(pending);
  if (newEntry) reset_ = resetBytes();
}

void ScreenEncoder::sendPaletteEntries() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entriesPending_[i]) continue;
    entriesPending_[i] = false;
    out_ += entrySetting(entries_[i].entry, entryColourOf(entries_[i].colour));
  }
}

void ScreenEncoder::appendPenColour(ColourLayer layer, Rgb colour) {
  for (const PaletteEntry& entry : entries_) {
    if (entry.standIn != colour) continue;
    out_ += layer == ColourLayer::Foreground ? "38;5;" : "48;5;";
    appendNumber(out_, entry.entry);
    return;
  }
  appendColourSgr(out_, colours_.depth, layer, colour);
}

void ScreenEncoder::sendOverlay() {
  for (std::size_t i = 0; i < overlay_.pieces.size(); ++i) {
    const OverlayPiece& piece = overlay_.pieces[i];
    // Beside the grid it shows only with the panel, and comes again with it.
    if (!overlay_.pending[i] || (piece.column > grid_.columns && !panelShown())) continue;
    overlay_.pending[i] = false;
    moveTo(piece.row, piece.column);
    out_ += piece.drawing;
    terminal_.row = 0;  // where a picture leaves the cursor is the terminal's own choice
  }
}

void ScreenEncoder::repaint() {
  usePen(terminal_.foreground, palette_[0]);
  if (traits_.scrollRegion) out_ += bandRegion_;
  placeMargins();
  out_ += eraseScreen;
  terminal_.row = 0;
  std::fill(front_.begin(), front_.end(), erasedRow());
  for (int row = 1; row <= panelRows(); ++row) erasedPanelRow(row);
  // The terminal may have moved it, or have no room for it now: taken off, and drawn again.
  if (!overlay_.pieces.empty()) out_ += overlay_.removal;
  overlay_.pending.assign(overlay_.pieces.size(), true);
  entriesPending_.assign(entries_.size(), true);  // a stop's way back gave them back meanwhile
  repaintAll_ = false;
}

void ScreenEncoder::placeMargins() {
  const bool wanted = traits_.leftRightMargins && panelShown();
  if (wanted == marginsSet_) return;
  if (wanted) {
    out_ += marginsOn;
    out_ += controlSequenceIntroducer;
    out_ += "1;";
    appendNumber(out_, grid_.columns);
    out_.push_back('s');
    if (!marginsEverSet_) {
      marginsEverSet_ = true;
      reset_ = resetBytes();
    }
  } else {
    out_ += marginsOff;
  }
  marginsSet_ = wanted;
  terminal_.row = 0;  // setting the margins homes the cursor
}

void ScreenEncoder::sendNotice() {
  if (traits_.cursorVisibility) out_ += hideCursorSequence;
  out_ += defaultAttributes;
  if (marginsSet_) {
    out_ += marginsOff;
    marginsSet_ = false;
  }
  if (traits_.scrollRegion) out_ += wholeScreenRegion;
  out_ += eraseScreen;
  out_ += overlay_.removal;
  out_ += cursorHome;
  // Wrapped at blanks onto as many rows as the width needs: with autowrap off, a longer row would
  // pile its tail up in the last column.
  int row = 1;
  for (const std::string_view line : wrappedLines(notice_, size_.columns)) {
    if (size_.rows > 0 && row > size_.rows) break;
    if (row > 1) {
      out_ += controlSequenceIntroducer;
      appendNumber(out_, row);
      out_.push_back('H');
    }
    out_ += line;
    ++row;
  }
  terminal_ = TerminalState{};
  noticePending_ = false;
}

void ScreenEncoder::sendRow(int row) {
  if (picture_) return sendRowInRuns(row);
  const Row& want = back_[row - 1];
  const Row& have = front_[row - 1];
  if (want == have) return;
  if (rowIsBlank(want)) return eraseRestOfRow(row, 1);
  const int lastInk = lastInkColumn(want, grid_.columns);
  for (int column = 1; column <= grid_.columns; ++column) {
    const Cell& cell = want[column - 1];
    if (cell == have[column - 1]) continue;
    // Only blanks are left to send: erase them in one go.
    if (column > lastInk) return eraseRestOfRow(row, column);
    sendGlyph(row, column, cell);
  }
}

void ScreenEncoder::sendRowInRuns(int row) {
  const Row& want = back_[row - 1];
  const Row& have = front_[row - 1];
  if (want == have) return;
  if (rowIsBlank(want)) return eraseRestOfRow(row, 1);
  const int lastInk = lastInkColumn(want, grid_.columns);
  const auto changed = [&](int column) { return want[column - 1] != have[column - 1]; };
  int column = 1;
  while (column <= grid_.columns && !changed(column)) ++column;
  while (column <= grid_.columns) {
    if (column > lastInk) return eraseRestOfRow(row, column);
    const Cell cell = want[column - 1];
    // The run takes in the cells already shown that are the same as it, and stops at its last
    // change.
    int end = column;
    while (end < grid_.columns && want[end] == cell) ++end;
    while (end > column && !changed(end)) --end;
    int next = end + 1;
    while (next <= grid_.columns && !changed(next)) ++next;
    sendRun(row, column, end - column + 1, cell, next <= grid_.columns ? next : 0);
    column = next;
  }
}

void ScreenEncoder::usePenFor(const Cell& cell) {
  if (cell.ownColours)
    usePen(cell.code == 0 ? terminal_.foreground : std::optional<Rgb>(cell.foreground),
           cell.background);
  else
    usePen(cell.code == 0 ? terminal_.foreground : std::optional<Rgb>(palette_[cell.colour]),
           palette_[0]);
}

namespace {

// The length of ESC [ n F, n left out where it is 1.
std::size_t countedLength(int count) {
  return 3 + (count == 1 ? 0 : std::to_string(count).size());
}

void appendCounted(std::string& out, int count, char final) {
  out += "\x1b[";
  if (count != 1) appendNumber(out, count);
  out.push_back(final);
}

}  // namespace

void ScreenEncoder::sendRun(int row, int column, int count, const Cell& cell, int next) {
  moveTo(row, column);
  usePenFor(cell);
  std::string glyph;
  if (cell.code == 0)
    glyph = " ";
  else
    appendUtf8(glyph, glyphOf(cell.code));
  const int last = column + count - 1;
  const std::size_t literal = glyph.size() * static_cast<std::size_t>(count);
  const std::size_t repeated = count > 1 && traits_.repeatCharacter
                                   ? glyph.size() + countedLength(count - 1)
                                   : literal;
  // An erase leaves the cursor where it was: the way on to the row's next change starts there.
  std::size_t erased = literal + 1;
  if (cell.code == 0 && traits_.eraseCharacters && colours_.erasesInBackground &&
      colours_.depth != ColourDepth::None) {
    erased = countedLength(count);
    if (next != 0 && last < grid_.columns)
      erased += cheapestMove(row, column, row, next).size() -
                cheapestMove(row, last + 1, row, next).size();
  }
  if (erased < std::min(literal, repeated)) {
    appendCounted(out_, count, 'X');
  } else if (repeated < literal) {
    out_ += glyph;
    appendCounted(out_, count - 1, 'b');
  } else {
    for (int i = 0; i < count; ++i) out_ += glyph;
  }
  Row& have = front_[row - 1];
  for (int c = column; c <= last; ++c) have[c - 1] = cell;
  if (erased < std::min(literal, repeated)) return;  // the cursor stays at the run's start
  // At the last column the terminal's idea of a pending wrap decides; the next move says where.
  terminal_.column = last < grid_.columns ? last + 1 : 0;
  if (terminal_.column == 0) terminal_.row = 0;
}

void ScreenEncoder::eraseRestOfRow(int row, int column) {
  moveTo(row, column);
  usePen(terminal_.foreground, palette_[0]);
  if (colours_.erasesInBackground) {
    out_ += eraseRestOfLine;
  } else {
    out_.append(static_cast<std::size_t>(grid_.columns - column + 1), ' ');
    terminal_.row = 0;  // at or past the last column: let the next move say where to go
  }
  Row& have = front_[row - 1];
  for (int rest = column; rest <= grid_.columns; ++rest) have[rest - 1] = {};
  // An erase runs to the terminal's last column, through the panel; blanks stop at the grid's.
  if (colours_.erasesInBackground) erasedPanelRow(row);
}

void ScreenEncoder::sendGlyph(int row, int column, const Cell& cell) {
  moveTo(row, column);
  if (cell.ownColours) {
    usePen(cell.code == 0 ? terminal_.foreground : std::optional<Rgb>(cell.foreground),
           cell.background);
    if (cell.code == 0)
      out_.push_back(' ');
    else
      appendUtf8(out_, glyphOf(cell.code));
  } else if (cell.code == 0) {
    usePen(terminal_.foreground, palette_[0]);
    out_.push_back(' ');
  } else {
    usePen(palette_[cell.colour], palette_[0]);
    appendUtf8(out_, glyphOf(cell.code));
  }
  front_[row - 1][column - 1] = cell;
  // At the last column the terminal keeps the cursor where it is or not, depending on its width
  // and its idea of a pending wrap; let the next move say where to go.
  terminal_.column = column < grid_.columns ? column + 1 : 0;
  if (terminal_.column == 0) terminal_.row = 0;
}

void ScreenEncoder::sendPanel() {
  struct Change {
    int row;
    int column;
    PanelCell cell;
  };
  std::vector<Change> changes;
  for (int row = 1; row <= panelRows(); ++row)
    for (int column = 1; column <= panelColumns; ++column)
      if (panelBack_[row - 1][column - 1] != panelFront_[row - 1][column - 1])
        changes.push_back({row, column, panelBack_[row - 1][column - 1]});
  if (changes.empty()) return;
  // The cells over black first, in their order on the screen (the grid's own background, the
  // text's), then those of each swatch colour together: each swatch colour is set once, the text
  // before the swatch beside it.
  const auto penOf = [this](const PanelCell& cell) {
    const auto level = [](Rgb c) { return c.red << 16 | c.green << 8 | c.blue; };
    return std::pair{cell.background != palette_[0], level(cell.background)};
  };
  std::stable_sort(changes.begin(), changes.end(), [&penOf](const Change& a, const Change& b) {
    return penOf(a.cell) < penOf(b.cell);
  });
  // Where the terminal saves the cursor with its colours, putting both back costs two bytes.
  const bool saves = traits_.saveRestoreCursor;
  const TerminalState before = terminal_;
  if (saves) out_ += saveCursor;
  for (const Change& change : changes) sendPanelCell(change.row, change.column, change.cell);
  if (saves) {
    out_ += restoreCursor;
    terminal_.row = before.row;
    terminal_.column = before.column;
    terminal_.foreground = before.foreground;
    terminal_.background = before.background;
    return;
  }
  // The grid's pen back: the cells the terminal erases next take its colours, exactly as they
  // would without the panel. No known foreground is the terminal's default, set by the attribute
  // reset that starts the grid and the notice.
  if (!before.foreground) {
    out_ += defaultForeground;
    terminal_.foreground.reset();
  }
  usePen(before.foreground, palette_[0]);
}

void ScreenEncoder::sendPanelCell(int row, int column, const PanelCell& cell) {
  const int terminalColumn = grid_.columns + column;
  moveTo(row, terminalColumn);
  usePen(cell.glyph == ' ' ? std::nullopt : std::optional<Rgb>(cell.foreground), cell.background);
  if (isPanelHalfBlock(cell.glyph))
    appendUtf8(out_, glyphOf(static_cast<std::uint8_t>(cell.glyph)));
  else
    out_.push_back(cell.glyph);
  panelFront_[row - 1][column - 1] = cell;
  // As for the grid's last column: the terminal's own idea of a pending wrap decides.
  terminal_.column = terminalColumn < size_.columns ? terminalColumn + 1 : 0;
  if (terminal_.column == 0) terminal_.row = 0;
}

void ScreenEncoder::erasedPanelRow(int row) {
  if (row > panelRows()) return;
  panelFront_[row - 1].fill(PanelCell{' ', {}, palette_[0]});
}

void ScreenEncoder::sendCursor() {
  if (!cursor_.shown) {
    if (terminal_.cursorVisible && traits_.cursorVisibility) out_ += hideCursorSequence;
    terminal_.cursorVisible = false;
    return;
  }
  moveTo(cursor_.row, cursor_.column);
  if (terminal_.cursorShape != cursor_.shape && traits_.cursorShapes) {
    out_ += cursor_.shape == CursorShape::Block ? blockCursorSequence : underlineCursorSequence;
    terminal_.cursorShape = cursor_.shape;
  }
  if (!terminal_.cursorVisible && traits_.cursorVisibility) out_ += showCursorSequence;
  terminal_.cursorVisible = true;
}

void ScreenEncoder::moveTo(int row, int column) {
  if (terminal_.row == row && terminal_.column == column) return;
  if (picture_) {
    const std::string move = cheapestMove(terminal_.row, terminal_.column, row, column);
    // A short way forward along the row may be to write again the cells shown there.
    const std::string over =
        terminal_.row == row && terminal_.column > 0 && column > terminal_.column
            ? rewrittenCells(row, terminal_.column, column, move.size())
            : std::string{};
    out_ += over.empty() ? move : over;
    terminal_.row = row;
    terminal_.column = column;
    return;
  }
  out_ += controlSequenceIntroducer;
  // Cursor forward stops at a right margin: not across the grid's edge while margins are set.
  const bool crossesMargin = marginsSet_ && column > grid_.columns;
  if (terminal_.row == row && terminal_.column != 0 && column > terminal_.column &&
      !crossesMargin) {
    // Cursor forward: shorter than an absolute move along the same row.
    const int distance = column - terminal_.column;
    if (distance > 1) appendNumber(out_, distance);
    out_.push_back('C');
  } else {
    // Cursor position; 1 is the default of either number.
    if (row != 1 || column != 1) appendNumber(out_, row);
    if (column != 1) {
      out_.push_back(';');
      appendNumber(out_, column);
    }
    out_.push_back('H');
  }
  terminal_.row = row;
  terminal_.column = column;
}

std::string ScreenEncoder::rewrittenCells(int row, int from, int to, std::size_t within) const {
  std::string cells;
  for (int column = from; column < to; ++column) {
    const Cell& cell = front_[row - 1][column - 1];
    if (cell != back_[row - 1][column - 1]) return {};
    // Only what the pen in force writes as it is shown.
    const Rgb background = cell.ownColours ? cell.background : palette_[0];
    if (background != terminal_.background) return {};
    if (cell.code == 0) {
      cells.push_back(' ');
    } else {
      const Rgb foreground = cell.ownColours ? cell.foreground : palette_[cell.colour];
      if (foreground != terminal_.foreground) return {};
      text::appendUtf8(cells, text::glyphOf(cell.code));
    }
    if (cells.size() >= within) return {};
  }
  return cells;
}

std::string ScreenEncoder::cheapestMove(int fromRow, int fromColumn, int row, int column) const {
  std::string best{controlSequenceIntroducer};
  if (row != 1 || column != 1) appendNumber(best, row);
  if (column != 1) {
    best.push_back(';');
    appendNumber(best, column);
  }
  best.push_back('H');
  if (fromRow == row && fromColumn == column) return {};
  if (fromRow == 0 || fromColumn == 0) return best;
  // Up and down by rows, then along the row. Down stops at the band's bottom margin, so it
  // never crosses it from inside the band.
  std::string vertical;
  if (row < fromRow) {
    appendCounted(vertical, fromRow - row, 'A');
  } else if (row > fromRow) {
    const bool inBand = traits_.scrollRegion && fromRow <= bandBottom();
    if (inBand && row > bandBottom()) return best;
    appendCounted(vertical, row - fromRow, 'B');
  }
  const auto consider = [&best](std::string way) {
    if (way.size() < best.size()) best = std::move(way);
  };
  if (column == fromColumn) consider(vertical);
  // Forward stops at a right margin: not across the grid's edge while margins are set.
  if (column > fromColumn && !(marginsSet_ && column > grid_.columns)) {
    std::string way = vertical;
    appendCounted(way, column - fromColumn, 'C');
    consider(std::move(way));
  }
  if (column < fromColumn) {
    std::string way = vertical;
    appendCounted(way, fromColumn - column, 'D');
    consider(std::move(way));
    if (fromColumn - column <= 2) consider(vertical + std::string(static_cast<std::size_t>(fromColumn - column), '\b'));
  }
  if (column == 1) consider(vertical + "\r");
  if (column > 1 && column < fromColumn) {
    std::string way = vertical + "\r";
    appendCounted(way, column - 1, 'C');
    consider(std::move(way));
  }
  return best;
}

void ScreenEncoder::usePen(std::optional<Rgb> foreground, Rgb background) {
  // Without colour the terminal's own stay in force: nothing to send, ever.
  if (colours_.depth == ColourDepth::None) return;
  const bool newForeground = foreground && foreground != terminal_.foreground;
  const bool newBackground = background != terminal_.background;
  if (!newForeground && !newBackground) return;
  out_ += controlSequenceIntroducer;
  if (newForeground) appendPenColour(ColourLayer::Foreground, *foreground);
  if (newForeground && newBackground) out_.push_back(';');
  if (newBackground) appendPenColour(ColourLayer::Background, background);
  out_.push_back('m');
  if (newForeground) terminal_.foreground = foreground;
  terminal_.background = background;
}

}  // namespace tindre::platform::vt
