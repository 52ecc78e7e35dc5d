// The screen encoder alone, its bytes fed straight to libvterm: what any terminal platform gets.
#include "platform/vt/screen_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "console/text_screen.h"
#include "support/vterm_screen.h"

namespace tindre::platform::vt {
namespace {

using Size = ScreenEncoder::TerminalSize;
using testing::VtermScreen;

// Encodes, copies, then clears, so each call returns only the bytes gathered since the last clear;
// without the clear, a later frame would repeat the earlier one.
std::string frame(ScreenEncoder& encoder) {
  encoder.encodeFrame();
  std::string bytes = encoder.bytes();
  encoder.clearBytes();
  return bytes;
}

// Draws one glyph per byte in consecutive columns of a single row, with no wrapping, so the caller
// must pick a column that leaves room.
void print(ScreenEncoder& encoder, int row, int column, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    encoder.drawGlyph(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), 15);
}

TEST(ScreenEncoder, ATerminalThatReportsNoSizeGetsTheGrid) {
  // One missing dimension is enough to count as no size: taken at face value, 40 columns would be
  // too small and 20 rows would not reach row 30.
  for (const Size size : {Size{0, 0}, Size{0, 40}, Size{20, 0}}) {
    SCOPED_TRACE(::testing::Message() << size.rows << "x" << size.columns);
    ScreenEncoder encoder;
    encoder.enterGrid(size);
    encoder.setPalette(gridPalette);
    print(encoder, 30, 75, "shown");
    VtermScreen screen;
    screen.feed(frame(encoder));
    EXPECT_FALSE(encoder.tooSmall());
    // Columns count from 1, so text printed at column 75 has 74 blanks before it.
    EXPECT_EQ(screen.rowText(30), std::string(74, ' ') + "shown");
  }
}

// With autowrap off, a notice longer than the row would pile its tail up in the last column.
TEST(ScreenEncoder, TheNoticeIsCutAtTheTerminalsWidth) {
  const std::string notice{ScreenEncoder::tooSmallNotice()};
  for (const int columns : {10, 30, 47, 48, 49, 79}) {
    SCOPED_TRACE(columns);
    ScreenEncoder encoder;
    encoder.enterGrid({30, columns});
    ASSERT_TRUE(encoder.tooSmall());
    VtermScreen screen{30, columns};
    screen.feed(frame(encoder));
    // substr stops at the end of the notice, so a wider terminal expects the whole text.
    EXPECT_EQ(screen.rowText(1), notice.substr(0, columns));
  }
}

TEST(ScreenEncoder, OutsideTheGridOnlyTheBellIsSent) {
  ScreenEncoder encoder;
  print(encoder, 1, 1, "not in the grid yet");
  encoder.bell();
  EXPECT_EQ(frame(encoder), "\a");

  encoder.enterGrid({30, 80});
  print(encoder, 1, 1, "gathered");
  encoder.leaveGrid();
  EXPECT_FALSE(encoder.inGrid());
  // Checked before frame(), which would encode and clear the bytes itself.
  EXPECT_EQ(encoder.bytes(), "") << "what was gathered is dropped, not flashed";
  EXPECT_EQ(frame(encoder), "");
}

TEST(ScreenEncoder, AFrameWithNothingChangedIsEmpty) {
  ScreenEncoder encoder;
  encoder.enterGrid({30, 80});
  encoder.setPalette(gridPalette);
  print(encoder, 4, 4, "text");
  encoder.showCursor(4, 8, CursorShape::LowerHalf);
  // The result is dropped on purpose: this frame only sets the state that the identical drawing
  // below is compared with.
  frame(encoder);
  print(encoder, 4, 4, "text");
  encoder.showCursor(4, 8, CursorShape::LowerHalf);
  EXPECT_EQ(frame(encoder), "");
  // The size is the same as before, yet the call alone must force a full redraw.
  encoder.resize({30, 80});
  EXPECT_NE(frame(encoder), "") << "after a resize everything is drawn again";
}

}  // namespace
}  // namespace tindre::platform::vt
