// The picker's picture: texts, swatches and bars drawn from the state into the layout's places.
#include "picker/picker_view.h"

#include <algorithm>
#include <array>

#include "picker/picker_hsl.h"
#include "platform/grid_palette.h"
#include "text/code_page_437.h"
#include "text/hex_text.h"

namespace tindre::picker {
namespace {

using text::HexText;

// The picture's fixed colours: text, emphasis, dimmed parts and marks come from the grid palette,
// while the swatches and bar levels are computed from the record.
constexpr Rgb black{};
constexpr Rgb textColour = gridPalette[7];
constexpr Rgb brightColour = gridPalette[15];
constexpr Rgb dimColour = gridPalette[8];
constexpr Rgb markColour = gridPalette[14];

// Both are code page 437 codes, so drawBar stores them in the cells as numbers instead of passing
// them to put as text.
constexpr std::uint8_t fullBlock = 219;
constexpr std::uint8_t middleDot = 250;
constexpr char focusMark = '>';
constexpr char changedMark = '*';

// clang-format off
constexpr std::array<KeyHelp, 15> keyList{{
    {"Up/Down, Tab/Shift+Tab", "the previous and the next bar"},
    {"Left/Right", "the focused bar by 1"},
    {"Shift+Left/Right, PgDn/PgUp", "the focused bar by 4"},
    {"Home/End", "the focused bar to 0, to 31"},
    {"0-9", "type a bar's value, taken by Enter or a pause"},
    {"# and six hex digits", "the focused colour, nearest 15-bit colour"},
    {"c, v", "copy the focused colour, paste it onto another"},
    {"y", "the focused colour as #RRGGBB to the clipboard"},
    {"h", "the focused colour's bars: R/G/B or H/S/L"},
    {"x", "swap normal and shiny"},
    {"u or Ctrl+Z, U or Ctrl+Y", "undo, redo"},
    {"n, p", "the next, the previous creature"},
    {"w or Enter", "write the record"},
    {"q or Esc", "leave"},
    {"mouse", "a click on a bar sets it, the wheel moves it by 1"},
}};
// clang-format on

constexpr std::string_view keysLine =
    "? keys  w write  u/U undo/redo  c/v copy/paste  x swap  n/p creature  q quit";

// The index is not checked, so the colour must be 0..3, as colourOfBar gives for a bar in range.
std::string_view colourName(int colour) {
  return ColourFormat::names[static_cast<std::size_t>(colour)];
}

// Words the end of the question in footerNotice. Quit leaves the switch for the last return, so a
// value without a case of its own still gets a text.
std::string_view leavingText(Leaving way) {
  switch (way) {
    case Leaving::NextCreature:
      return "before the next creature";
    case Leaving::PreviousCreature:
      return "before the previous creature";
    case Leaving::Quit:
      break;
  }
  return "before leaving";
}

// The file's bytes and the edited ones stand in two rows with the same columns, so that a change
// is seen by looking straight down.
void drawHeader(PickerPicture& picture, const PickerState& state, const PickerLayout& layout,
                const ViewContext& context) {
  int column = picture.put(layout.titleRow, 1, "tindre --pick  ", brightColour);
  // A cell holds one code page 437 byte, so the UTF-8 name is converted before put, which would
  // otherwise spread a multi-byte character over several cells.
  const std::string fileName = text::codesOfUtf8(context.fileName, '?');
  column = picture.put(layout.titleRow, column, fileName, brightColour);
  picture.put(layout.titleRow, column,
              "  creature " + std::to_string(state.creature) + " at " +
                  HexText::number(context.recordOffset, 4),
              textColour);
  picture.put(layout.fileBytesRow, 1, "in file:", textColour);
  picture.put(layout.editedBytesRow, 1, "to write:", textColour);
  for (std::size_t k = 0; k < state.file.size(); ++k) {
    // Three columns a byte, the third kept for the mark of a change: byte 5 starts at bytesColumn
    // + 15 and its mark is at bytesColumn + 17.
    const int at = layout.bytesColumn + 3 * static_cast<int>(k);
    picture.put(layout.fileBytesRow, at, HexText::byte(state.file[k]), textColour);
    const bool changed = state.edited[k] != state.file[k];
    picture.put(layout.editedBytesRow, at, HexText::byte(state.edited[k]),
                changed ? markColour : textColour);
    if (changed) picture.put(layout.editedBytesRow, at + 2, {&changedMark, 1}, markColour);
  }
}

// A bar's cell at a value: its channel alone at that level, so that a bar's cells depend on
// nothing but its own channel, and moving one bar changes no cell of another.
Rgb channelLevel(int bar, int value) {
  const std::uint8_t level = ColourFormat::widened(static_cast<unsigned>(value));
  // For example bar 7 is channel 7 % 3 = 1, so its cells carry green alone.
  switch (channelOfBar(bar)) {
    case 0:
      return {level, 0, 0};
    case 1:
      return {0, level, 0};
    default:
      return {0, 0, level};
  }
}

// A cell of a hue, saturation or lightness bar: the colour with that part at the cell's place and
// the other two as the colour has them (hue at full saturation and half lightness, its own ramp).
Rgb hslLevel(const PickerState& state, int bar, int v) {
  // Cell 0 is 0 and cell 31 is 1; the cast keeps the division from being one of integers. Cell 15
  // gives about 0.484, a hue of about 174 degrees.
  const double place = static_cast<double>(v) / channelMaximum;
  Hsl hsl = hslOf(ColourFormat::rgbOf(colourValue(state.edited, colourOfBar(bar))));
  // The cast needs HslPart's values to follow the channel order 0, 1, 2 of a colour's bars.
  switch (static_cast<HslPart>(channelOfBar(bar))) {
    case HslPart::Hue:
      // The colour's own saturation is left out here: with a grey, each hue would give the same
      // grey and the bar would show no ramp.
      hsl = {place * 360, 1, 0.5};
      break;
    case HslPart::Saturation:
      hsl.saturation = place;
      break;
    case HslPart::Lightness:
      hsl.lightness = place;
      break;
  }
  return rgbOf(hsl);
}

// Draws one bar's row: focus mark, letter, cells, number. It writes its cells through at(), which
// does not clip, so the layout must keep the whole bar inside the picture.
void drawBar(PickerPicture& picture, const PickerState& state, const PickerLayout& layout,
             int bar) {
  const ColourBlock& block = layout.blocks[static_cast<std::size_t>(colourOfBar(bar))];
  const int row = barRow(layout, bar);
  const bool focused = bar == state.focus;
  const bool hsl = isHslBar(state, bar);
  const Rgb label = focused ? brightColour : textColour;
  if (focused) picture.put(row, block.focusColumn, {&focusMark, 1}, brightColour);
  const auto& letters = hsl ? hslLetters : channelLetters;
  picture.put(row, block.labelColumn, {&letters[channelOfBar(bar)], 1}, label);
  // The filled length and the number are asked for separately, as a hue runs to 360 degrees while
  // the cells run only to 31.
  const int value = shownBarCell(state, bar);
  for (int v = 0; v < barCells; ++v) {
    PickerCell& cell = picture.at(row, block.barColumn + v);
    const Rgb level = hsl ? hslLevel(state, bar, v) : channelLevel(bar, v);
    // The value's own cell is filled too: value 10 fills cells 0 to 10, eleven in all, and value 0
    // still fills one.
    cell = v <= value ? PickerCell{fullBlock, level, black}
                      : PickerCell{middleDot, dimColour, black};
  }
  std::string number = std::to_string(shownBarNumber(state, bar));
  // Degrees and percent take three digits, up to the terminal's edge: no cursor after three typed.
  if (focused && !state.typedDigits.empty())
    number = state.typedDigits + (state.typedDigits.size() < 3 ? "_" : "");
  // Pads to the right edge of the number's place: 5 becomes " 5" on an R, G or B bar and, with the
  // next line, "  5" on a hue, saturation or lightness bar.
  if (number.size() < 2) number.insert(0, 1, ' ');
  if (hsl && number.size() < 3) number.insert(0, 1, ' ');
  picture.put(row, block.numberColumn, number, focused ? markColour : textColour);
}

void drawColour(PickerPicture& picture, const PickerState& state, const PickerLayout& layout,
                const ViewContext& context, int colour) {
  const ColourBlock& block = layout.blocks[static_cast<std::size_t>(colour)];
  const std::uint16_t value = colourValue(state.edited, colour);
  const Rgb rgb = ColourFormat::rgbOf(value);
  // The whole 16-bit value is compared, so a difference in bit 15 alone also marks the colour.
  const bool changed = value != colourValue(state.file, colour);
  const bool focused = colourOfBar(state.focus) == colour;
  const int top = block.firstBarRow;
  // Names differ in length, so the mark is placed from the column put returns, one blank after the
  // name.
  const int afterName =
      picture.put(top, block.textColumn, colourName(colour), focused ? brightColour : textColour);
  if (changed) picture.put(top, afterName + 1, {&changedMark, 1}, markColour);
  picture.put(top + 1, block.textColumn, ColourFormat::hexText(rgb), textColour);
  picture.put(top + 2, block.textColumn, HexText::number(value, 4), textColour);
  // With numbers alone the swatch cells stay blank, as the picture was made.
  if (context.colours != ColourShowing::NumbersOnly) {
    picture.fill(block.swatch, rgb);
    picture.fill(block.was, ColourFormat::rgbOf(colourValue(state.file, colour)));
  }
  if (context.colours == ColourShowing::Approximate)
    picture.put(block.markRow, block.swatch.column, "approx.", dimColour);
  // The reverse of colourOfBar and channelOfBar: colour 2, channel 1 is bar 7, and 7 / 3 = 2, 7 %
  // 3 = 1.
  for (int channel = 0; channel < channelCount; ++channel)
    drawBar(picture, state, layout, colour * channelCount + channel);
}

// Takes the rows where the colours would be, which drawPicker then leaves out. Lines below the
// last row are dropped by put.
void drawHelp(PickerPicture& picture, const PickerLayout& layout) {
  const int first = layout.blocks[0].firstBarRow;
  picture.put(first, 2, "Keys (any key goes back):", brightColour);
  int row = first + 2;
  for (const KeyHelp& line : keyList) {
    picture.put(row, 3, line.keys, brightColour);
    // The longest keys text has 27 characters and fills columns 3 to 29, so column 31 leaves one
    // blank; a longer one would be overwritten by its action.
    picture.put(row, 31, line.action, textColour);
    ++row;
  }
}

// One row serves four messages, so the order is their rank: a waiting question hides a notice, a
// notice hides the hex entry, and the reminder of unwritten changes comes last. Empty when there
// is nothing to say.
std::string footerNotice(const PickerState& state) {
  if (state.question)
    return "Changes not written " + std::string(leavingText(*state.question)) +
           ": w write, d discard, s stay";
  if (!state.notice.empty()) return state.notice;
  if (state.hexEntry)
    return "# for " + std::string(colourName(colourOfBar(state.focus))) + ": #" + *state.hexEntry +
           "_";
  if (state.unsaved()) return "changes not written (w writes)";
  return {};
}

}  // namespace

// A negative size counts as zero cells; put then finds each place outside the picture and writes
// nothing.
PickerPicture::PickerPicture(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(std::max(rows, 0) * std::max(columns, 0))) {}

// Row and column are not checked, so a caller must stay within 1..rows and 1..columns. In 80
// columns, row 2, column 1 is cell 80.
PickerCell& PickerPicture::at(int row, int column) {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

const PickerCell& PickerPicture::at(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

// A row outside the picture, or a start left of column 1, writes nothing and gives the column back
// unchanged, so calls can be chained without testing.
int PickerPicture::put(int row, int column, std::string_view text, Rgb foreground, Rgb background) {
  if (row < 1 || row > rows_) return column;
  for (const char glyph : text) {
    if (column < 1 || column > columns_) break;
    at(row, column++) = {static_cast<std::uint8_t>(glyph), foreground, background};
  }
  return column;
}

// Cut at the bottom and right only: the box must start at row and column 1 or later.
void PickerPicture::fill(const Box& box, Rgb background) {
  for (int row = box.row; row < box.row + box.height && row <= rows_; ++row)
    for (int column = box.column; column < box.column + box.width && column <= columns_; ++column)
      at(row, column) = {' ', background, background};
}

std::string PickerPicture::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column)
    text += static_cast<char>(at(row, column).code);
  // In a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Gathers words into a line until the next would not fit. A word wider than the box gets its own
// line and is cut only at the picture's edge.
void drawPictureNote(PickerPicture& picture, const Box& box, std::string_view note) {
  int row = box.row;
  std::string line;
  const auto putLine = [&] {
    // Lines beyond the box's height are dropped, but still cleared so that the loop goes on to the
    // end of the note.
    if (!line.empty() && row < box.row + box.height) picture.put(row++, box.column, line, dimColour);
    line.clear();
  };
  while (!note.empty()) {
    const std::size_t blank = note.find(' ');
    const std::string_view word = note.substr(0, blank);
    // Without a further blank the rest is taken whole; npos + 1 would remove nothing and the loop
    // would not end.
    note.remove_prefix(blank == std::string_view::npos ? note.size() : blank + 1);
    // The 1 is the blank between: at width 12, a line of 10 and a word of 2 make 13, so the word
    // starts a new line.
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > box.width) putLine();
    if (!line.empty()) line += ' ';
    line += word;
  }
  // The last line has had no following word to push it out.
  putLine();
}

// The list is a constant that lives as long as the program, so the span stays valid for the
// caller.
std::span<const KeyHelp> keyHelp() {
  return keyList;
}

PickerPicture drawPicker(const PickerState& state, const PickerLayout& layout,
                         const ViewContext& context) {
  // Each call starts from blank cells, so nothing of an earlier picture has to be erased.
  PickerPicture picture(layout.rows, layout.columns);
  // Returns before any of the layout's places are used.
  if (layout.tooSmall) {
    picture.put(1, 1, tooSmallText(layout.rows, layout.columns), brightColour);
    // The question still stands, and the keys that answer it act.
    if (state.question) picture.put(2, 1, footerNotice(state), brightColour);
    return picture;
  }
  drawHeader(picture, state, layout, context);
  if (state.helpShown) {
    drawHelp(picture, layout);
  } else {
    for (int colour = 0; colour < colourCount; ++colour)
      drawColour(picture, state, layout, context, colour);
  }
  picture.put(layout.noticeRow, 1, footerNotice(state), state.question ? brightColour : markColour);
  picture.put(layout.keysRow, 1, keysLine, dimColour);
  return picture;
}

// Takes rows first but writes columns first: 20 rows and 60 columns read "60x20".
std::string tooSmallText(int rows, int columns) {
  return "The picker needs " + std::to_string(minimumColumns) + "x" + std::to_string(minimumRows) +
         "; this terminal is " + std::to_string(columns) + "x" + std::to_string(rows) + ".";
}

}  // namespace tindre::picker
