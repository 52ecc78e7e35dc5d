// The picker on the real console while the console's size changes: the size event comes through
// the host's key source, the console display learns the new size, and the picker lays itself out
// again and draws at it. What the picker draws is kept on the way to the console, to be read.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "picker/picker_image.h"
#include "picker/picker_session.h"
#include "picker/picker_state.h"
#include "platform/host.h"

namespace tindre::platform::windows {
namespace {

namespace fs = std::filesystem;

// Passes every call on to the console's display and keeps the last glyph drawn in each cell.
class KeptCells final : public CellDisplay {
 public:
  explicit KeptCells(CellDisplay& shown) : shown_(shown) {}
  ColourReach colourReach() const override { return shown_.colourReach(); }
  bool enterPicture() override { return shown_.enterPicture(); }
  Size pictureSize() const override { return shown_.pictureSize(); }
  void drawCell(int row, int column, std::uint8_t code, Rgb foreground, Rgb background) override {
    cells_[{row, column}] = static_cast<char>(code);
    shown_.drawCell(row, column, code, foreground, background);
  }
  void bell() override { shown_.bell(); }
  void flush() override { shown_.flush(); }
  void restore() override { shown_.restore(); }

  std::string rowText(int row) const {
    std::string text;
    for (auto cell = cells_.lower_bound({row, 0}); cell != cells_.end() && cell->first.first == row;
         ++cell) {
      text.resize(cell->first.second - 1, ' ');
      text += cell->second;
    }
    return text;
  }

 private:
  CellDisplay& shown_;
  std::map<std::pair<int, int>, char> cells_;
};

INPUT_RECORD keyDown(WORD virtualKey, WORD scan, wchar_t character) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.wVirtualScanCode = scan;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  return record;
}

class PickerResizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_TRUE(GetConsoleScreenBufferInfo(output_, &found_)) << "the suite runs in a console";
    folder_ = fs::temp_directory_path() / "tindre-picker-resize";
    fs::create_directories(folder_);
    std::ofstream(folder_ / "image.rom", std::ios::binary) << std::string(50000, '\0');
  }
  void TearDown() override {
    // The size the console had comes back: the window within the buffer at each step.
    SetConsoleScreenBufferSize(output_, found_.dwSize);
    SetConsoleWindowInfo(output_, TRUE, &found_.srWindow);
    fs::remove_all(folder_);
  }
  // The console's window and buffer made rows by columns: the console queues a size event.
  void resizeConsole(SHORT rows, SHORT columns) {
    const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    ASSERT_TRUE(SetConsoleWindowInfo(output_, TRUE, &window));
    ASSERT_TRUE(SetConsoleScreenBufferSize(output_, COORD{columns, rows}));
  }

  HANDLE output_ = nullptr;
  CONSOLE_SCREEN_BUFFER_INFO found_{};
  fs::path folder_;
};

TEST_F(PickerResizeTest, AConsoleResizeWhileThePickerIsShownRedrawsItAtTheNewSize) {
  ASSERT_GE(found_.srWindow.Bottom - found_.srWindow.Top + 1, 24) << "the picker needs 80x24";
  ASSERT_GE(found_.srWindow.Right - found_.srWindow.Left + 1, 80) << "the picker needs 80x24";
  Host host;
  ASSERT_TRUE(host.cellDisplay() && host.keys());
  picker::PickerImage image(host.files(), host.backupFiles(), (folder_ / "image.rom").string(),
                            false);
  ASSERT_FALSE(image.open());
  const auto record = image.read(1);
  ASSERT_TRUE(std::holds_alternative<RecordBytes>(record));

  host.console().switchBreakOff();  // which also asks the console for its size events
  KeptCells cells(*host.cellDisplay());
  ASSERT_TRUE(cells.enterPicture());
  picker::PickerSession session(cells, *host.keys(), image,
                                {"image.rom", 0, picker::ColourShowing::Exact});
  std::vector<CellDisplay::Size> redrawnAt;
  host.afterResize([&] {
    session.redraw();
    redrawnAt.push_back(cells.pictureSize());
  });
  // Too small for the picker: the size event, then q, wait in the console for the picker's loop.
  resizeConsole(20, 70);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const INPUT_RECORD q = keyDown('Q', 16, L'q');
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(input, &q, 1, &written));
  session.run(picker::freshState(1, std::get<RecordBytes>(record)));
  host.afterResize({});
  cells.restore();
  host.console().restoreBreak();

  EXPECT_EQ(redrawnAt, (std::vector<CellDisplay::Size>{{20, 70}}));
  bool noticed = false;
  for (int row = 1; row <= 20 && !noticed; ++row)
    noticed = cells.rowText(row).find("The picker needs 80x24; this terminal is 70x20.") !=
              std::string::npos;
  EXPECT_TRUE(noticed) << "the picker drawn again at the console's new size";
}

}  // namespace
}  // namespace tindre::platform::windows
