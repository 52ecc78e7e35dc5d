#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "console/entry_scanner.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/text_screen.h"

namespace tindre {

struct EntryDescription {
  std::string prompt;
  bool questionMark = false;  // print "? " after the prompt
  bool stayOnLine = false;    // begin no new line after Enter
  std::vector<ItemKind> items{ItemKind::Text};
};

using EntryValue = std::variant<std::string, std::int16_t, float>;

// The typed-entry facility: prompt, line editor, conversion, and "Redo from start" until the
// line holds the asked values.
class LineEntry {
 public:
  static constexpr std::size_t maxLineLength = LineEditor::maxLength;

  LineEntry(TextScreen& screen, Keyboard& keyboard);

  std::string readText(std::string_view prompt);
  std::int16_t readInteger(std::string_view prompt);
  float readSingle(std::string_view prompt);
  // The whole entry sequence; the values in item order.
  std::vector<EntryValue> read(const EntryDescription& entry);
  // The line editor: the typed line once Enter is pressed.
  std::string editLine();
  // The values a typed line gives for the items, read as read() reads it; nothing when read()
  // would refuse the line and ask again.
  static std::optional<std::vector<EntryValue>> valuesOf(std::string_view line,
                                                         const std::vector<ItemKind>& items);

  // What the break key does once the typed line stands whole on the screen; the handler does not
  // return. Without one (or if it returns) the break leaves the entry as ProgramStop's break.
  void setBreakHandler(std::function<void()> handler) { onBreak_ = std::move(handler); }
  // Sees the line being typed each time it is shown, from the empty line on; it changes nothing.
  void setLineObserver(std::function<void(std::string_view line)> observer) {
    onLine_ = std::move(observer);
  }

 private:
  TextScreen& screen_;
  Keyboard& keyboard_;
  std::function<void()> onBreak_;
  std::function<void(std::string_view)> onLine_;
};

}  // namespace tindre
