// libvterm as the screen a user would see: text, colours, cursor and modes.
#include "support/vterm_screen.h"

#include <vterm.h>

#include <stdexcept>

#include "text/code_page_437.h"
#include "text/utf8_text.h"

namespace tindre::testing {
namespace {

VTermColor rgbColour(platform::Rgb colour) {
  VTermColor result;
  vterm_color_rgb(&result, colour.red, colour.green, colour.blue);
  return result;
}

// The one place where the 1-based rows and columns of the tests become libvterm's 0-based ones:
// row 1, column 80 is read at 0, 79. A position outside the given size throws, so a wrong
// coordinate in a test does not pass for an empty cell.
VTermScreenCell cellAt(const VTermScreen* screen, int rows, int columns, int row, int column) {
  if (row < 1 || row > rows || column < 1 || column > columns)
    throw std::out_of_range("cell outside the screen");
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

// The default is decided first because libvterm keeps it as a flag beside an ordinary colour
// value: without that check a default set as RGB would come out as Exact. The caller passes the
// answer in, as foreground and background have separate flags.
VtermScreen::CellColour asTold(const VTermColor& colour, bool isDefault) {
  using Kind = VtermScreen::CellColour::Kind;
  if (isDefault) return {};
  if (VTERM_COLOR_IS_INDEXED(&colour)) return {Kind::Indexed, colour.indexed.idx, {}};
  return {Kind::Exact, -1, {colour.rgb.red, colour.rgb.green, colour.rgb.blue}};
}

// Takes its colour by value, since libvterm converts in place; a palette entry is looked up in the
// screen's palette, an exact value stays as it is.
platform::Rgb toRgb(const VTermScreen* screen, VTermColor colour) {
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

}  // namespace

VtermScreen::VtermScreen(int rows, int columns)
    : vterm_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &VtermScreen::onOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  state_ = vterm_obtain_state(vterm_);
  // Static because libvterm keeps the pointer, not a copy. All screens share this table, and each
  // finds its own object through the user pointer.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      return onTermProp(static_cast<int>(prop), value, user);
    };
    c.bell = [](void* user) {
      ++static_cast<VtermScreen*>(user)->bells_;
      return 1;
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without this libvterm refuses the switch to the alternate screen, and altScreen_ would stay
  // false.
  vterm_screen_enable_altscreen(screen_, 1);
  const VTermColor foreground = rgbColour(defaultForeground);
  const VTermColor background = rgbColour(defaultBackground);
  vterm_state_set_default_colors(state_, &foreground, &background);
  // Comes last: the reset reports the cursor's properties through the callbacks set above, and
  // starts the pen from the default colours just given.
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() {
  // Frees the screen and the state too, which belong to the VTerm.
  vterm_free(vterm_);
}

int VtermScreen::onTermProp(int prop, void* value, void* user) {
  auto& self = *static_cast<VtermScreen*>(user);
  const auto& v = *static_cast<VTermValue*>(value);
  switch (static_cast<VTermProp>(prop)) {
    case VTERM_PROP_CURSORVISIBLE:
      self.cursorVisible_ = v.boolean;
      break;
    case VTERM_PROP_CURSORBLINK:
      self.cursorBlinking_ = v.boolean;
      break;
    case VTERM_PROP_CURSORSHAPE:
      self.cursorShape_ = v.number;
      break;
    case VTERM_PROP_ALTSCREEN:
      self.altScreen_ = v.boolean;
      break;
    default:
      break;
  }
  return 1;
}

// Runs while feed() is parsing; an answer may arrive in several pieces, so they are joined until
// takeReplies() collects them.
void VtermScreen::onOutput(const char* bytes, std::size_t length, void* user) {
  static_cast<VtermScreen*>(user)->replies_.append(bytes, length);
}

// The parser keeps its state between calls, so an escape sequence may be split over two feeds.
void VtermScreen::feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void VtermScreen::resize(int rows, int columns) {
  vterm_set_size(vterm_, rows, columns);
  // cellAt checks against these, so they must follow the terminal: after growing from 24 to 30
  // rows, row 30 would otherwise throw.
  rows_ = rows;
  columns_ = columns;
}

std::string VtermScreen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    const VTermScreenCell cell = cellAt(screen_, rows_, columns_, row, column);
    // Skipped, so a wide glyph counts once and an offset in the text need not be a column.
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // the right half of a wide glyph
    if (cell.chars[0] == 0) {
      text.push_back(' ');
      continue;
    }
    // Combining marks follow their base character; a full cell has no closing zero, hence the
    // bound as well.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      text::appendUtf8(text, cell.chars[i]);
  }
  const auto end = text.find_last_not_of(' ');
  // "ab  " is cut from offset 2; a row of blanks finds nothing and is cut from 0, leaving it
  // empty.
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

bool VtermScreen::contains(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row)
    if (rowText(row).find(text) != std::string::npos) return true;
  return false;
}

// Gives the base character without its combining marks. Unlike rowText(), it does not skip the
// right half of a wide glyph, which reads as 0xFFFFFFFF.
char32_t VtermScreen::glyphAt(int row, int column) const {
  const VTermScreenCell cell = cellAt(screen_, rows_, columns_, row, column);
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

platform::Rgb VtermScreen::foregroundAt(int row, int column) const {
  const VTermScreenCell cell = cellAt(screen_, rows_, columns_, row, column);
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return defaultForeground;
  return toRgb(screen_, cell.fg);
}

platform::Rgb VtermScreen::backgroundAt(int row, int column) const {
  const VTermScreenCell cell = cellAt(screen_, rows_, columns_, row, column);
  if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return defaultBackground;
  return toRgb(screen_, cell.bg);
}

// Tells a cell left to the default from one explicitly set to the same value, which foregroundAt()
// cannot.
bool VtermScreen::foregroundIsDefault(int row, int column) const {
  const VTermScreenCell cell = cellAt(screen_, rows_, columns_, row, column);
  return VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
}

bool VtermScreen::backgroundIsDefault(int row, int column) const {
  const VTermScreenCell cell = cellAt(screen_, rows_, columns_, row, column);
  return VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

VtermScreen::CellColour VtermScreen::foregroundColourAt(int row, int column) const {
  const VTermScreenCell cell = cellAt(screen_, rows_, columns_, row, column);
  return asTold(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
}

VtermScreen::CellColour VtermScreen::backgroundColourAt(int row, int column) const {
  const VTermScreenCell cell = cellAt(screen_, rows_, columns_, row, column);
  return asTold(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
}

int VtermScreen::cursorRow() const {
  VTermPos position;
  vterm_state_get_cursorpos(state_, &position);
  return position.row + 1;
}

// After a character in the last of 80 columns the cursor waits there for the wrap, so this gives
// 80, not 81.
int VtermScreen::cursorColumn() const {
  VTermPos position;
  vterm_state_get_cursorpos(state_, &position);
  return position.col + 1;
}

std::string VtermScreen::takeReplies() {
  std::string replies;
  // The swap empties the store, so a second call returns only what was answered since.
  replies.swap(replies_);
  return replies;
}

}  // namespace tindre::testing
