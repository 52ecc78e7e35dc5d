#include "console/line_entry.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "console/line_editor.h"
#include "runtime/message_catalogue.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"

namespace tindre {
namespace {

constexpr int columns = TextScreen::columns;

struct ScreenPosition {
  int row;
  int column;
};

// Where the line being edited stands on the screen and what of it has been drawn. The line runs
// on over the right edge into the rows below; when the scroll band moves up under it, its rows
// move up with it.
class LineView {
 public:
  explicit LineView(TextScreen& screen) : screen_(screen) {
    startRow_ = lastRow_ = screen.cursorRow();
    startColumn_ = screen.cursorColumn();
    if (startColumn_ > columns) {  // the prompt filled its row: typing begins on the next one
      beginRow();
      startRow_ = lastRow_;
      startColumn_ = 1;
      screen_.moveCursor(startRow_, startColumn_);
    }
  }

  // Draws what changed since the last call and puts the screen's cursor at the insertion point.
  void show(const LineEditor& editor) {
    if (editor.line() != shown_) redraw(editor.line());
    place(editor.cursor());
  }

  // Whether anything was drawn since the last call; true at first, for the prompt.
  bool takeDrawn() { return std::exchange(drawn_, false); }

 private:
  ScreenPosition positionOf(std::size_t index) const {
    const int linear = startColumn_ - 1 + static_cast<int>(index);
    return {startRow_ + linear / columns, linear % columns + 1};
  }

  // Writes the characters from the first changed place to the last, blanking what a shortened
  // line no longer covers; characters that did not change are not written again.
  void redraw(const std::string& line) {
    const auto differs = [&](std::size_t i) {
      if (i >= shown_.size()) return true;
      return shown_[i] != (i < line.size() ? line[i] : ' ');
    };
    const std::size_t extent = std::max(shown_.size(), line.size());
    std::size_t first = 0;
    while (first < extent && !differs(first)) ++first;
    std::size_t end = extent;
    while (end > first && !differs(end - 1)) --end;
    if (first < end) {
      // A change can start just past a line that ends in column 80: its row is begun first, so
      // that at the band's bottom the band scrolls instead of the drawing landing on row 30.
      while (positionOf(first).row > lastRow_) beginRow();
      const ScreenPosition at = positionOf(first);
      screen_.moveCursor(at.row, at.column);
      for (std::size_t i = first; i < end; ++i)
        putGlyph(static_cast<std::uint8_t>(i < line.size() ? line[i] : ' '));
    }
    const std::size_t covered = shown_.size();
    shown_ = line;
    if (shown_.size() < covered) shown_.resize(covered, ' ');  // the blanks now on the screen
  }

  // The insertion point; one just past column 80 begins the next row at once.
  void place(std::size_t index) {
    for (;;) {
      const ScreenPosition at = positionOf(index);
      if (at.row <= lastRow_) {
        screen_.moveCursor(at.row, at.column);
        return;
      }
      beginRow();
    }
  }

  void beginRow() {
    if (lastRow_ < TextScreen::bandBottom) {
      ++lastRow_;
      return;
    }
    // Only a glyph's wrap scrolls the band without a line end on standard output; the row it
    // brings in is blank, so a blank changes nothing there.
    screen_.moveCursor(lastRow_, columns + 1);
    putGlyph(' ');
  }

  void putGlyph(std::uint8_t code) {
    const int rowBefore = screen_.cursorRow();
    const bool wraps = screen_.cursorColumn() > columns;
    screen_.putGlyph(code);
    drawn_ = true;
    if (!wraps) return;
    if (screen_.cursorRow() <= rowBefore) {  // the band scrolled up under the line
      --startRow_;
      --lastRow_;
    }
    lastRow_ = std::max(lastRow_, screen_.cursorRow());
  }

  TextScreen& screen_;
  int startRow_ = 1;
  int startColumn_ = 1;
  int lastRow_ = 1;  // the lowest row the line has begun
  std::string shown_;
  bool drawn_ = true;
};

// One run of the line editor, from the empty line to Enter.
class EditSession {
 public:
  EditSession(TextScreen& screen, Keyboard& keyboard, ProgramEnd& programEnd)
      : screen_(screen), keyboard_(keyboard), programEnd_(programEnd), view_(screen) {}

  std::string run() {
    for (;;) {
      const auto [key, meaning] = keyboard_.inputIsConsole() ? nextKey() : nextByte();
      if (meaning.verb == EditVerb::Nothing) continue;
      if (meaning.verb == EditVerb::Type) {
        if (editor_.gather(key)) putInPending();
      } else {
        putInPending();  // the typed characters go in before any editing key acts
        if (meaning.insertOff) editor_.switchInsertOff();
        if (meaning.verb == EditVerb::Finish) return finish();
        act(meaning.verb);
      }
      view_.show(editor_);
    }
  }

 private:
  struct Input {
    std::uint8_t character;
    KeyMeaning meaning;
  };

  Input nextKey() {
    if (editor_.hasPending() && !keyboard_.keyWaiting()) {
      putInPending();
      view_.show(editor_);
    }
    const bool waits = !keyboard_.keyWaiting();
    if (waits) screen_.showEntryCursor(editor_.insertMode());
    const platform::Key key = keyboard_.waitKey();
    if (waits) screen_.hideEntryCursor();
    return {key.character, meaningOfKey(key)};
  }

  // A redirected standard input gives bytes; typed ones go in by sixteens or at an editing code.
  // Its end before Enter is an error of the entry, not the quiet end that a key poll meets.
  Input nextByte() {
    if (view_.takeDrawn()) screen_.flush();  // the echo so far, in case the input comes slowly
    if (!keyboard_.keyWaiting()) RunTimeError::raise(error::InputPastEndOfFile);
    const std::uint8_t byte = keyboard_.waitKey().character;
    return {byte, meaningOfByte(byte)};
  }

  void act(EditVerb verb) {
    switch (verb) {
      case EditVerb::DeleteLeft:
        editor_.deleteLeft();
        break;
      case EditVerb::DeleteUnder:
        editor_.deleteUnder();
        break;
      case EditVerb::CursorLeft:
        editor_.cursorLeft();
        break;
      case EditVerb::CursorRight:
        editor_.cursorRight();
        break;
      case EditVerb::LineStart:
        editor_.lineStart();
        break;
      case EditVerb::LineEnd:
        editor_.lineEnd();
        break;
      case EditVerb::WordLeft:
        editor_.wordLeft();
        break;
      case EditVerb::WordRight:
        editor_.wordRight();
        break;
      case EditVerb::EraseToEnd:
        editor_.eraseToEnd();
        break;
      case EditVerb::EraseLine:
        editor_.eraseLine();
        break;
      case EditVerb::ToggleInsert:
        editor_.toggleInsert();
        break;
      case EditVerb::Tab:
        tab();
        break;
      case EditVerb::ToggleKeyLine:
        screen_.setKeyLine(!screen_.keyLineOn());
        break;
      case EditVerb::Beep:
        screen_.bell();
        break;
      case EditVerb::Break:
        breakEntry();
        break;
      case EditVerb::Ignore:
      case EditVerb::Nothing:
      case EditVerb::Type:
      case EditVerb::Finish:
        break;
    }
  }

  void putInPending() {
    if (editor_.hasPending() && !editor_.putInPending()) screen_.bell();
  }

  void tab() {
    if (!editor_.tab()) screen_.bell();
  }

  // The line is left on the screen whole and the screen's cursor goes after it, so that what
  // follows never lands on the line's own rows.
  void showWholeLine() {
    editor_.lineEnd();
    view_.show(editor_);
    if (!screen_.outputIsConsole()) screen_.writeText(editor_.line());
  }

  std::string finish() {
    showWholeLine();
    return editor_.line();
  }

  [[noreturn]] void breakEntry() {
    showWholeLine();
    programEnd_.breakProgram();
  }

  TextScreen& screen_;
  Keyboard& keyboard_;
  ProgramEnd& programEnd_;
  LineEditor editor_;
  LineView view_;
};

std::size_t skipBlanks(std::string_view line, std::size_t position) {
  while (position < line.size() && line[position] == ' ') ++position;
  return position;
}

// All items of the line, or nothing when the line does not hold them; a run-time error of an
// item's conversion passes through.
std::optional<std::vector<EntryValue>> convertLine(std::string_view line,
                                                   const std::vector<ItemKind>& items) {
  std::vector<EntryValue> values;
  std::size_t position = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) {
      if (position >= line.size() || line[position] != ',') return std::nullopt;
      ++position;
    }
    if (items[k] == ItemKind::Text) {
      ScannedText text = EntryScanner::scanText(line, position);
      values.emplace_back(std::move(text.value));
      position = text.next;
    } else {
      const ScannedNumber number = EntryScanner::scanNumber(line, position, items[k]);
      std::visit([&](auto value) { values.emplace_back(value); }, number.value);
      position = number.next;
    }
    position = skipBlanks(line, position);
  }
  if (position != line.size()) return std::nullopt;
  return values;
}

EntryDescription oneItem(std::string_view prompt, ItemKind kind) {
  EntryDescription entry;
  entry.prompt = std::string(prompt);
  entry.items = {kind};
  return entry;
}

}  // namespace

LineEntry::LineEntry(TextScreen& screen, Keyboard& keyboard, platform::ConsoleServices& console,
                     ProgramEnd& programEnd)
    : screen_(screen), keyboard_(keyboard), console_(console), programEnd_(programEnd) {}

std::string LineEntry::readText(std::string_view prompt) {
  return std::get<std::string>(read(oneItem(prompt, ItemKind::Text)).front());
}

std::int16_t LineEntry::readInteger(std::string_view prompt) {
  return std::get<std::int16_t>(read(oneItem(prompt, ItemKind::Integer16)).front());
}

float LineEntry::readSingle(std::string_view prompt) {
  return std::get<float>(read(oneItem(prompt, ItemKind::Single)).front());
}

std::vector<EntryValue> LineEntry::read(const EntryDescription& entry) {
  for (;;) {
    screen_.writeText(entry.prompt);
    if (entry.questionMark) screen_.writeText("? ");
    const std::string line = editLine();
    if (!entry.stayOnLine) screen_.newLine();

    // The conversion hook: while the line is converted, a run-time error refuses the line
    // instead of ending the program.
    std::optional<std::vector<EntryValue>> values;
    std::optional<std::uint16_t> failure;
    try {
      values = convertLine(line, entry.items);
    } catch (const RunTimeError& refusal) {
      failure = refusal.code();
    }
    if (values) return std::move(*values);

    if (failure) {
      screen_.newLine();
      screen_.writeText(MessageCatalogue::messageOfError(*failure));
    }
    screen_.newLine();
    screen_.writeText(*MessageCatalogue::textOf(message::RedoFromStart));
    screen_.newLine();
  }
}

std::string LineEntry::editLine() {
  return EditSession(screen_, keyboard_, programEnd_).run();
}

}  // namespace tindre
