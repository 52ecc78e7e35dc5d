#pragma once

#include <string>
#include <string_view>

#include "platform/display.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace tindre::testing {

// What a user would see: a libvterm terminal fed with a program's output. Rows and columns are
// 1-based. The default colours are a light theme (defaultForeground on defaultBackground), so a
// cell that was left to the terminal's defaults never passes for black.
class VtermScreen {
 public:
  static constexpr platform::Rgb defaultForeground{40, 40, 40};
  static constexpr platform::Rgb defaultBackground{250, 250, 235};

  explicit VtermScreen(int rows = 30, int columns = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int columns);
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // A row's text in UTF-8, trailing blanks trimmed.
  std::string rowText(int row) const;
  // Whether the text appears anywhere on the screen (within one row).
  bool contains(std::string_view text) const;
  // The cell's character; an erased cell reads as a space.
  char32_t glyphAt(int row, int column) const;
  // The cell's colours; a default colour reads as defaultForeground or defaultBackground.
  platform::Rgb foregroundAt(int row, int column) const;
  platform::Rgb backgroundAt(int row, int column) const;
  bool foregroundIsDefault(int row, int column) const;
  bool backgroundIsDefault(int row, int column) const;
  // A cell's colour as the terminal was told it: its own default, an entry of its palette (SGR
  // 30..37, 90..97, 38;5;n) or an exact value (38;2;r;g;b).
  struct CellColour {
    enum class Kind { Default, Indexed, Exact } kind = Kind::Default;
    int index = -1;     // Indexed: the palette entry
    platform::Rgb rgb;  // Exact: the value
  };
  CellColour foregroundColourAt(int row, int column) const;
  CellColour backgroundColourAt(int row, int column) const;

  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  bool cursorBlinking() const { return cursorBlinking_; }
  // VTERM_PROP_CURSORSHAPE_BLOCK, _UNDERLINE or _BAR_LEFT.
  int cursorShape() const { return cursorShape_; }
  bool altScreen() const { return altScreen_; }
  // How often the bell rang.
  int bells() const { return bells_; }

  // What the terminal answered to queries (device attributes, cursor reports), taken once.
  std::string takeReplies();

 private:
  static int onTermProp(int prop, void* value, void* user);
  static void onOutput(const char* bytes, std::size_t length, void* user);

  VTerm* vterm_;
  VTermScreen* screen_;
  VTermState* state_;
  int rows_;
  int columns_;
  bool cursorVisible_ = true;
  bool cursorBlinking_ = true;
  int cursorShape_ = 1;
  bool altScreen_ = false;
  int bells_ = 0;
  std::string replies_;
};

}  // namespace tindre::testing
