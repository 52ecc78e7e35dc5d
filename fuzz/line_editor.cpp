// The line editor under arbitrary keys. The input sets the screen up (lines printed before, the
// cursor's place, a prompt) and then gives (character code, scan code) pairs in batches, each
// batch typed at once while the editor waits, so that characters gather into pending groups. A
// model of the editor, built from the key table, runs beside it. After every key the screen must
// show the model's line from the line's start cell on, across its continuation rows and the
// scrolls of the band, with the cursor at the model's insertion point; the line never passes 255
// bytes; the only way out besides Enter is the break, through the program's end.
//
// Input layout: entry kind (bit 3: the first batch is typed ahead, before the prompt), count and
// length of the lines printed before, row, column, prompt length, the prompt, then batches: a key
// count (0 counts as 1) and that many key pairs.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/line_entry.h"
#include "console/text_screen.h"
#include "editor/console_end_services.h"
#include "files/file_channel.h"
#include "platform/console_services.h"
#include "platform/display.h"
#include "platform/key_source.h"
#include "platform/posix/posix_file_system.h"
#include "runtime/program_end.h"
#include "support/fake_console.h"
#include "support/fake_display.h"
#include "support/fake_key_source.h"

namespace {

using tindre::platform::CursorShape;
using tindre::platform::Key;

constexpr int gridRows = tindre::platform::gridRows;
constexpr int gridColumns = tindre::platform::gridColumns;
constexpr int bandBottom = tindre::TextScreen::bandBottom;
constexpr std::size_t maxLine = 255;
constexpr std::size_t maxGroup = 16;
constexpr Key enterKey{13, 28};
constexpr std::string_view breakText = "*Break*";
constexpr std::string_view hitAnyKeyText = "Hit any key to return to system";
constexpr std::string_view keyLineText =
    "1       2       3       4       5       6       7       8       9       10";

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "line editor: %s\n", what);
  std::abort();
}

// The keyboard and the screen are the console: nothing may read standard input or write to
// standard output.
class ConsoleOnly final : public tindre::testing::FakeConsole {
 public:
  std::optional<std::uint8_t> readStandardInput() override {
    check(false, "standard input read although the keyboard is the console");
    return std::nullopt;
  }
  void writeStandardOutput(std::string_view) override {
    check(false, "text sent to standard output while the grid is shown");
  }
};

// The key queue; every take and every wait is reported, so the checks run after each key.
class WatchedKeys final : public tindre::testing::FakeKeySource {
 public:
  std::optional<Key> takeKey() override {
    const std::optional<Key> key = FakeKeySource::takeKey();
    onTake(key);
    return key;
  }
  void waitForKey() override {
    onWait();
    check(!keys.empty(), "a wait that no key ends");
    FakeKeySource::waitForKey();
  }

  std::function<void(std::optional<Key>)> onTake;
  std::function<void()> onWait;
};

// ---------------------------------------------------------------------------------------------
// The model: the key table and the editing rules, kept apart from the code under test.

enum class Act {
  Type,
  Unknown,  // no character and not in the table: nothing at all, the group stays pending
  Ignore,
  Beep,
  Enter,
  Backspace,
  Del,
  Left,
  Right,
  Home,
  End,
  WordLeft,
  WordRight,
  EraseToEnd,
  EraseLine,
  Ins,
  Tab,
  KeyLine,
  Break,
};

struct Meaning {
  Act act;
  bool insertOff = false;
};

bool refusedScan(std::uint8_t s) {
  return s == 72 || s == 73 || s == 80 || s == 81 || s == 118 || s == 119 || s == 132 || s == 15 ||
         s == 114 || s == 3 || (s >= 16 && s <= 25) || (s >= 30 && s <= 38) ||
         (s >= 44 && s <= 50) || (s >= 120 && s <= 131) || (s >= 84 && s <= 113) ||
         (s >= 135 && s <= 140) || s == 255;  // 255: a typed character the font lacks
}

Meaning meaningOf(Key key) {
  // The separate cursor block gives 224 or 240 where the keypad gives 0.
  if ((key.character == 224 || key.character == 240) && key.scan != 0) key.character = 0;
  switch (key.character) {
    case 0:
      break;
    case 13:
      return {Act::Enter, true};
    case 8:
      return {Act::Backspace};
    case 29:
      return {Act::Left, true};
    case 28:
      return {Act::Right, true};
    case 11:
      return {Act::Home, true};
    case 14:
      return {Act::End, true};
    case 2:
      return {Act::WordLeft, true};
    case 6:
      return {Act::WordRight, true};
    case 5:
      return {Act::EraseToEnd, true};
    case 27:
    case 21:
      return {Act::EraseLine, true};
    case 18:
      return {Act::Ins};
    case 9:
      return {Act::Tab};
    case 20:
      return {Act::KeyLine};
    case 10:
      return {Act::Ignore, true};
    case 3:
      return {Act::Break};
    case 7:
    case 12:
    case 30:
    case 31:
      return {Act::Beep};
    case 253:
      return {Act::Unknown};
    default:
      return {Act::Type};
  }
  switch (key.scan) {
    case 0:
      return {Act::Break};
    case 83:
      return {Act::Del};
    case 75:
      return {Act::Left, true};
    case 77:
      return {Act::Right, true};
    case 71:
      return {Act::Home, true};
    case 79:
      return {Act::End, true};
    case 115:
      return {Act::WordLeft, true};
    case 116:
      return {Act::WordRight, true};
    case 117:
      return {Act::EraseToEnd, true};
    case 82:
      return {Act::Ins};
    default:
      break;
  }
  if ((key.scan >= 59 && key.scan <= 68) || key.scan == 133 || key.scan == 134)
    return {Act::Ignore};
  if (refusedScan(key.scan)) return {Act::Beep};
  return {Act::Unknown};
}

bool wordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

class ModelEditor {
 public:
  explicit ModelEditor(int& beeps) : beeps_(&beeps) {}

  // Acts on one key as the editor must; gives what the key was.
  Act press(Key key) {
    const Meaning meaning = meaningOf(key);
    if (meaning.act == Act::Unknown) return meaning.act;
    if (meaning.act == Act::Type) {
      pending.push_back(static_cast<char>(key.character));
      if (pending.size() == maxGroup) putInPending();
      return meaning.act;
    }
    putIn(pending);
    pending.clear();
    if (meaning.insertOff) insert = false;
    switch (meaning.act) {
      case Act::Backspace:
        if (cursor > 0) {
          line.erase(--cursor, 1);
        } else if (!line.empty()) {
          line.erase(0, 1);
        }
        break;
      case Act::Del:
        if (cursor < line.size()) line.erase(cursor, 1);
        break;
      case Act::Left:
        if (cursor > 0) --cursor;
        break;
      case Act::Right:
        if (cursor < line.size()) {
          ++cursor;
        } else {
          pending.push_back(' ');
        }
        break;
      case Act::Home:
        cursor = 0;
        break;
      case Act::End:
      case Act::Enter:
      case Act::Break:
        cursor = line.size();
        break;
      case Act::WordLeft:
        while (cursor > 0 && !wordCharacter(line[cursor - 1])) --cursor;
        while (cursor > 0 && wordCharacter(line[cursor - 1])) --cursor;
        break;
      case Act::WordRight:
        while (cursor < line.size() && wordCharacter(line[cursor])) ++cursor;
        while (cursor < line.size() && !wordCharacter(line[cursor])) ++cursor;
        break;
      case Act::EraseToEnd:
        line.erase(cursor);
        break;
      case Act::EraseLine:
        line.clear();
        cursor = 0;
        break;
      case Act::Ins:
        insert = !insert;
        break;
      case Act::Tab:
        putIn(std::string(8 - cursor % 8, ' '));
        break;
      case Act::Beep:
        ++*beeps_;
        break;
      case Act::KeyLine:
        keyLine = !keyLine;
        break;
      case Act::Type:
      case Act::Unknown:
      case Act::Ignore:
        break;
    }
    noteExtent();
    return meaning.act;
  }

  // Nothing more is waiting, or the group is full: the pending group goes in, and is drawn.
  void putInPending() {
    putIn(pending);
    pending.clear();
    noteExtent();
  }

  std::string line;
  std::size_t cursor = 0;
  bool insert = false;
  std::string pending;
  // The longest the line has been when drawn (after a key, not between the group going in and
  // the key acting): so far the screen holds it or blanks.
  std::size_t extent = 0;
  bool keyLine = false;  // a state of the screen, carried from line to line

 private:
  void putIn(std::string_view group) {
    if (group.empty()) return;
    const std::size_t length =
        insert ? line.size() + group.size() : std::max(line.size(), cursor + group.size());
    if (length > maxLine) {
      ++*beeps_;
      return;
    }
    if (insert) {
      line.insert(cursor, group);
    } else {
      line.replace(cursor, std::min(group.size(), line.size() - cursor), group);
    }
    cursor += group.size();
  }
  void noteExtent() { extent = std::max(extent, line.size()); }

  int* beeps_;
};

// ---------------------------------------------------------------------------------------------
// The run.

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  bool empty() const { return at_ >= data_.size(); }
  std::size_t left() const { return empty() ? 0 : data_.size() - at_; }
  std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

enum class Entry { EditLine, Text, Integer, Single };

// Where the cursor stands after glyphs written from a column (81: the row is full).
int columnAfter(int column, std::size_t glyphs) {
  for (std::size_t i = 0; i < glyphs; ++i) {
    if (column > gridColumns) column = 1;
    ++column;
  }
  return column;
}

// The text item of an accepted one-item line: quoted up to the closing quote, or unquoted with
// the blanks around it dropped.
std::string textOf(std::string_view line) {
  const std::size_t first = std::min(line.find_first_not_of(' '), line.size());
  if (first < line.size() && line[first] == '"') {
    const std::size_t close = line.find('"', first + 1);
    return std::string(line.substr(first + 1, close == line.npos ? line.npos : close - first - 1));
  }
  const std::size_t last = line.find_last_not_of(' ');
  return last == line.npos ? std::string() : std::string(line.substr(first, last + 1 - first));
}

struct Position {
  int row;
  int column;
};

class Run {
 public:
  explicit Run(std::span<const std::uint8_t> data) {
    typed.onTake = [this](std::optional<Key> key) { taken(key); };
    typed.onWait = [this] { waiting(); };
    Reader input(data);
    const std::uint8_t kindByte = input.byte();
    typedAhead_ = (kindByte & 8) != 0;
    const std::uint8_t kind = kindByte % 8;
    entryKind_ = kind < 5   ? Entry::EditLine
                 : kind < 6 ? Entry::Text
                 : kind < 7 ? Entry::Integer
                            : Entry::Single;
    priorLines_ = input.byte() % 40;
    priorLength_ = input.byte() % 120;
    row_ = input.byte() % 30;
    column_ = input.byte() % 81;
    const std::size_t promptLength = input.byte();
    for (std::size_t i = 0; i < promptLength && !input.empty(); ++i) {
      const std::uint8_t code = input.byte();
      // The entries print their prompts themselves; those stay printable, so that where they
      // end can be worked out.
      prompt_.push_back(static_cast<char>(entryKind_ == Entry::EditLine ? code : 32 + code % 95));
    }
    while (!input.empty()) {
      std::size_t count = std::max<std::size_t>(input.byte(), 1);
      count = std::min(count, input.left() / 2);
      if (count == 0) break;
      std::vector<Key> batch;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t character = input.byte();
        batch.push_back({character, input.byte()});
      }
      batches_.push_back(std::move(batch));
    }
  }

  void go() {
    try {
      setUp();
      // As main runs the script: the break travels up to the program's end.
      bool returned = false;
      const int status = programEnd.run([&] {
        if (entryKind_ == Entry::EditLine) {
          editLines();
        } else {
          readEntry();
        }
        returned = true;
      });
      if (returned) {
        check(!broken_, "the entry returned after a break");
      } else {
        check(programEnd.currentError() == tindre::error::Break, "the entry ended with an error");
        check(broken_, "the program ended without a break");
        check(status == 0, "the break ended with a status other than 0");
        check(anyKeyWaits_ == 1, "the break did not wait once for a key");
        check(display.restored, "the break did not put the display back");
      }
    } catch (...) {
      check(false, "an exception escaped the entry");
    }
  }

 private:
  void setUp() {
    screen.setMode(12);
    for (int i = 0; i < priorLines_; ++i)
      screen.printLine(
          std::string(static_cast<std::size_t>(priorLength_), static_cast<char>('a' + i % 26)));
    if (row_ != 0 || column_ != 0) {
      screen.locate(row_ != 0 ? std::optional<std::int16_t>(row_) : std::nullopt,
                    column_ != 0 ? std::optional<std::int16_t>(column_) : std::nullopt);
    }
    expectedBells_ = display.bells;
    if (typedAhead_ && !batches_.empty()) typeNextBatch();
  }

  void typeNextBatch() {
    const std::vector<Key>& batch = batches_[nextBatch_++];
    typed.keys.insert(typed.keys.end(), batch.begin(), batch.end());
  }

  // editLine over and over, each line after a prompt on a new row, until the keys run out.
  void editLines() {
    for (;;) {
      const int bellsBefore = display.bells;
      screen.writeText(prompt_);
      expectedBells_ += display.bells - bellsBefore;  // the prompt may hold code 7
      beginLine(screen.cursorColumn() > gridColumns);
      const std::string line = entry.editLine();
      check(line == model_.line, "Enter gave a line other than the one typed");
      check(line.size() <= maxLine, "Enter gave a line of more than 255 bytes");
      checkFinishedLine(false);
      const Position end = positionOf(line.size());
      check(screen.cursorRow() == end.row && screen.cursorColumn() == end.column,
            "the cursor does not stand after the line at Enter");
      check(display.bells == expectedBells_, "beeps differ from those expected");
      if (keysUsedUp_) return;
      screen.newLine();
    }
  }

  // One whole entry; a refused line begins again, below, with the same prompt.
  void readEntry() {
    std::string text;
    beginLine(columnAfter(screen.cursorColumn(), prompt_.size()) > gridColumns);
    switch (entryKind_) {
      case Entry::Text:
        text = entry.readText(prompt_);
        break;
      case Entry::Integer:
        entry.readInteger(prompt_);
        break;
      case Entry::Single:
        entry.readSingle(prompt_);
        break;
      case Entry::EditLine:
        break;
    }
    check(lineEnded_, "the entry returned without Enter");
    checkFinishedLine(true);
    if (entryKind_ == Entry::Text)
      check(text == textOf(model_.line), "a text other than the line's");
    check(display.bells == expectedBells_, "beeps differ from those expected");
  }

  void beginLine(bool promptFilledRow) {
    model_ = ModelEditor(expectedBells_);
    model_.keyLine = keyLine_;
    fresh_ = true;
    drawnYet_ = false;
    lineEnded_ = false;
    promptFilledRow_ = promptFilledRow;
  }

  // The first look at the keys comes before anything of the line is drawn: the cursor stands
  // where the prompt left it, or, when the prompt filled its row, the next row has been begun
  // (at the band's bottom by a scroll, which a blank brings about) and the cursor may stand at
  // its start or still past the prompt.
  void findStart() {
    const int row = screen.cursorRow();
    const int column = screen.cursorColumn();
    anchorScrolls_ = display.scrolls;
    if (!promptFilledRow_) {
      check(column <= gridColumns, "the prompt left the cursor past column 80");
      start_ = {row, column};
    } else if (column > gridColumns) {
      check(row < bandBottom, "a full row at the band's bottom was not followed by a scroll");
      start_ = {row + 1, 1};
    } else {
      check(column == 1 || (row == bandBottom && column == 2),
            "the row after a full prompt was begun elsewhere");
      start_ = {row, 1};
    }
  }

  // The cell of a place in the line, now: each scroll since the line began moved it up a row.
  Position positionOf(std::size_t index) const {
    const int linear = start_.column - 1 + static_cast<int>(index);
    const int row = start_.row - (display.scrolls - anchorScrolls_) + linear / gridColumns;
    const Position at{row, linear % gridColumns + 1};
    check(at.row >= 1 && at.row <= bandBottom, "the line runs outside the scroll band");
    return at;
  }

  // The screen shows the line from its start cell, and blanks where a longer line stood.
  void checkCells(std::string_view line, std::size_t extent) const {
    for (std::size_t i = 0; i < std::max(line.size(), extent); ++i) {
      const Position at = positionOf(i);
      const auto shown = i < line.size() ? static_cast<std::uint8_t>(line[i]) : std::uint8_t{32};
      if (display.cell(at.row, at.column).code != shown) {
        std::fprintf(stderr, "line editor: place %zu of the line, row %d column %d: %d, not %d\n",
                     i, at.row, at.column, display.cell(at.row, at.column).code, shown);
        check(false, "the screen shows another line");
      }
    }
  }

  // A taken line: blanks where a longer line stood remain only up to the end of the line's own
  // last row when the entry has written on below it since.
  void checkFinishedLine(bool writtenBelow) const {
    checkCells(model_.line, writtenBelow ? std::min(model_.extent, rowEndAfter(model_.line.size()))
                                         : model_.extent);
  }

  // The index in the line just past the end of the row that holds place index.
  std::size_t rowEndAfter(std::size_t index) const {
    const auto before = static_cast<std::size_t>(start_.column - 1);
    return ((before + index) / gridColumns + 1) * gridColumns - before;
  }

  // After each key: the line and the cursor on the screen are those of the model.
  void checkLine() const {
    check(screen.cursorRow() >= 1 && screen.cursorRow() <= gridRows && screen.cursorColumn() >= 1 &&
              screen.cursorColumn() <= gridColumns + 1,
          "the screen's cursor left the grid");
    check(model_.line.size() <= maxLine && model_.cursor <= model_.line.size() &&
              model_.pending.size() <= maxGroup,
          "the model broke its own bounds");
    checkCells(model_.line, model_.extent);
    // Until the editor first draws, the screen's own cursor may still stand past the prompt.
    if (!drawnYet_ && promptFilledRow_) return;
    const Position at = positionOf(model_.cursor);
    check(screen.cursorRow() == at.row && screen.cursorColumn() == at.column,
          "the cursor is not at the insertion point");
  }

  void taken(std::optional<Key> key) {
    if (broken_) return;  // the program end's own wait
    if (lineEnded_) {
      // The line was refused and the entry began again.
      checkFinishedLine(true);
      beginLine(columnAfter(1, prompt_.size()) > gridColumns);
    }
    if (fresh_) {
      findStart();
      fresh_ = false;
    } else {
      checkLine();
    }
    if (!key) {
      drawnYet_ = drawnYet_ || !model_.pending.empty();
      model_.putInPending();
      return;
    }
    const Act act = model_.press(*key);
    drawnYet_ = drawnYet_ || act != Act::Unknown;
    keyLine_ = model_.keyLine;
    if (act == Act::Enter) lineEnded_ = true;
    if (act == Act::Break) broken_ = true;
  }

  void waiting() {
    if (broken_) {
      checkBreakScreen();
      ++anyKeyWaits_;
      typed.keys.push_back({'x', 45});
      return;
    }
    checkLine();
    const Position at = positionOf(model_.cursor);
    if (!display.cursor.shown || display.cursor.row != at.row ||
        display.cursor.column != at.column) {
      std::fprintf(stderr,
                   "line editor: entry cursor %s at row %d column %d, not row %d column %d\n",
                   display.cursor.shown ? "shown" : "hidden", display.cursor.row,
                   display.cursor.column, at.row, at.column);
      check(false, "the entry cursor is not shown at the insertion point");
    }
    check(display.cursor.shape == (model_.insert ? CursorShape::LowerHalf : CursorShape::Block),
          "the entry cursor has the wrong shape for the mode");
    check(display.bells == expectedBells_, "beeps differ from those expected");
    checkKeyLine();
    if (nextBatch_ < batches_.size()) {
      typeNextBatch();
      return;
    }
    // No more keys in the input: Enter, and for an entry that refuses the line, Enter again on
    // the empty line, which every kind takes.
    keysUsedUp_ = true;
    check(++enterWaits_ <= 2, "an entry refused an empty line");
    typed.keys.push_back(enterKey);
  }

  void checkKeyLine() const {
    for (int column = 1; column <= gridColumns; ++column) {
      const std::uint8_t code = display.cell(gridRows, column).code;
      const std::size_t i = static_cast<std::size_t>(column - 1);
      const char expected = keyLine_ && i < keyLineText.size() ? keyLineText[i] : ' ';
      check(code == static_cast<std::uint8_t>(expected) || (expected == ' ' && code == 0),
            "row 30 does not show the function-key line as switched");
    }
  }

  // The break puts the pending group in, goes to the line's end and shows "*Break*" right after
  // it; the end's message follows at the start of the next row.
  void checkBreakScreen() const {
    check(!display.cursor.shown, "the entry cursor is still shown at the end");
    check(display.bells == expectedBells_, "beeps differ from those expected");
    const std::string shown = model_.line + std::string(breakText);
    // Blanks where a longer line stood remain up to the end of the row of "*Break*"; the rows
    // below are the end's.
    checkCells(shown, std::min(model_.extent, rowEndAfter(shown.size() - 1)));
    const int row = positionOf(shown.size() - 1).row + 1;
    check(row <= bandBottom, "the end's message below the band");
    for (std::size_t i = 0; i < hitAnyKeyText.size(); ++i)
      check(display.cell(row, static_cast<int>(i) + 1).code ==
                static_cast<std::uint8_t>(hitAnyKeyText[i]),
            "the end's message is not on the row after *Break*");
  }

  tindre::testing::FakeDisplay display;
  ConsoleOnly console;
  WatchedKeys typed;
  tindre::TextScreen screen{display, console};
  tindre::Keyboard keyboard{&typed, console, screen};
  tindre::platform::posix::PosixFileSystem files;
  tindre::FileChannel channels{files};
  tindre::ConsoleEndServices endServices{screen, keyboard, channels, console};
  tindre::ProgramEnd programEnd{endServices};
  tindre::LineEntry entry{screen, keyboard};

  Entry entryKind_ = Entry::EditLine;
  bool typedAhead_ = false;
  int priorLines_ = 0;
  int priorLength_ = 0;
  int row_ = 0;
  int column_ = 0;
  std::string prompt_;
  std::vector<std::vector<Key>> batches_;
  std::size_t nextBatch_ = 0;
  bool keysUsedUp_ = false;
  int enterWaits_ = 0;

  int expectedBells_ = 0;
  bool keyLine_ = false;
  ModelEditor model_{expectedBells_};
  bool fresh_ = true;
  bool drawnYet_ = false;  // the editor has drawn the line and placed the cursor at least once
  bool promptFilledRow_ = false;
  bool lineEnded_ = false;
  Position start_{1, 1};
  int anchorScrolls_ = 0;
  bool broken_ = false;
  int anyKeyWaits_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run(std::span<const std::uint8_t>(data, size)).go();
  return 0;
}
