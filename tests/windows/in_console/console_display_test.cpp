#include "platform/windows/console_display.h"

#include <gtest/gtest.h>

#include <string>

namespace tindre::platform::windows {
namespace {

// What the grid changes in the console output, as it stands now.
struct OutputSettings {
  DWORD mode = 0;
  UINT codePage = 0;
  DWORD cursorSize = 0;
  BOOL cursorVisible = FALSE;
  friend bool operator==(const OutputSettings&, const OutputSettings&) = default;
};

HANDLE consoleOutput() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

OutputSettings outputSettings() {
  OutputSettings now;
  GetConsoleMode(consoleOutput(), &now.mode);
  now.codePage = GetConsoleOutputCP();
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(consoleOutput(), &cursor);
  now.cursorSize = cursor.dwSize;
  now.cursorVisible = cursor.bVisible;
  return now;
}

vt::ScreenEncoder::TerminalSize windowSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(consoleOutput(), &info);
  return {info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
}

// Draws a little of everything the grid knows, as the text screen would; on a display or on the
// encoder alone, to compare what reached the console with it.
template <typename Target>
void drawSomething(Target& target) {
  Palette palette{};
  palette[15] = {255, 255, 255};
  palette[1] = {0x73, 0xBD, 0xDE};
  target.setPalette(palette);
  target.drawGlyph(1, 1, 'T', 15);
  target.drawGlyph(2, 80, 0xC9, 1);  // a box corner: a glyph beyond ASCII
  target.showCursor(3, 5, CursorShape::LowerHalf);
  target.scrollBand();
  target.bell();
}

// The console here is wine's, in the test's pseudo-terminal; standard output is that console.
TEST(ConsoleDisplayTest, TheGridTakesVtModeAndUtf8AndGivesTheConsoleBackAsFound) {
  const OutputSettings before = outputSettings();
  ASSERT_NE(before.codePage, static_cast<UINT>(CP_UTF8)) << "the test needs another code page";
  {
    ConsoleDisplay display(consoleOutput());
    ASSERT_TRUE(display.enterGrid());
    const OutputSettings during = outputSettings();
    EXPECT_NE(during.mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
    EXPECT_NE(during.mode & ENABLE_PROCESSED_OUTPUT, 0u);
    EXPECT_EQ(during.codePage, static_cast<UINT>(CP_UTF8)) << "the glyphs go out in UTF-8";

    drawSomething(display);
    display.flush();
    // Whatever the console's cursor became meanwhile, the one found comes back.
    const CONSOLE_CURSOR_INFO other{before.cursorSize == 100 ? 50u : 100u, !before.cursorVisible};
    SetConsoleCursorInfo(consoleOutput(), &other);
    ASSERT_NE(outputSettings(), before);
    // Every byte of the frame reached the console: the encoder's frame alone, for comparison.
    vt::ScreenEncoder encoder;
    encoder.enterGrid(windowSize());
    drawSomething(encoder);
    encoder.encodeFrame();
    EXPECT_EQ(display.bytesSent(), encoder.bytes().size());

    const std::size_t drawn = display.bytesSent();
    display.flush();
    EXPECT_EQ(display.bytesSent(), drawn) << "nothing changed, nothing sent";
    display.handleResize();  // as after a window-size event
    display.flush();
    encoder.clearBytes();
    encoder.resize(windowSize());
    encoder.encodeFrame();
    EXPECT_GT(encoder.bytes().size(), 0u);
    EXPECT_EQ(display.bytesSent() - drawn, encoder.bytes().size())
        << "after a change of the window's size the grid is drawn again whole";

    display.restore();
    EXPECT_EQ(outputSettings(), before) << "mode, code page and cursor as found";
    const std::size_t sent = display.bytesSent();
    display.restore();
    EXPECT_EQ(display.bytesSent(), sent) << "a second restore sends nothing";
  }
  EXPECT_EQ(outputSettings(), before);

  // The destructor gives the console back when nothing else did.
  {
    ConsoleDisplay display(consoleOutput());
    ASSERT_TRUE(display.enterGrid());
    drawSomething(display);
    display.flush();
  }
  EXPECT_EQ(outputSettings(), before);
}

TEST(ConsoleDisplayTest, ADisplayOnAHandleThatIsNoConsoleRefusesTheGrid) {
  HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  const OutputSettings before = outputSettings();
  {
    ConsoleDisplay display(null);
    EXPECT_FALSE(display.enterGrid());
    drawSomething(display);
    display.flush();
    vt::ScreenEncoder outside;
    drawSomething(outside);
    EXPECT_EQ(display.bytesSent(), outside.bytes().size())
        << "outside the grid only what the encoder gives there (the bell)";
    EXPECT_LT(display.bytesSent(), 2u);
  }
  EXPECT_EQ(outputSettings(), before) << "the console is not touched";
  CloseHandle(null);
}

// The child shares this console: what it leaves behind is seen here.
TEST(ConsoleDisplayDeathTest, ACrashInTheGridPutsTheConsoleOutputBack) {
  const OutputSettings before = outputSettings();
  EXPECT_EXIT(
      {
        ConsoleDisplay display(consoleOutput());
        putBackConsoleModesOnCrash();
        if (!display.enterGrid()) ExitProcess(3);
        drawSomething(display);
        display.flush();
        RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
      },
      [](int status) { return static_cast<DWORD>(status) == EXCEPTION_ACCESS_VIOLATION; }, "");
  EXPECT_EQ(outputSettings(), before);
}

}  // namespace
}  // namespace tindre::platform::windows
