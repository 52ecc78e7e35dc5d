// The picker's layout by table: what fits at each size, and where the pointer lands.
#include "picker/picker_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using namespace tindre::picker;

// Rows come first, as in layoutFor, while describe prints columns first: Size{24, 80} reads 80x24.
struct Size {
  int rows;
  int columns;
};

// Serves both as a failure message and as the name of a parameterised test, so it has to stay free
// of spaces and signs.
std::string describe(Size s) {
  return std::to_string(s.columns) + "x" + std::to_string(s.rows);
}

TEST(PickerLayout, BelowEightyByTwentyFourOnlyTheNoticeFits) {
  // One row short, one column short, far too small, and a terminal that reports no size at all.
  for (const Size s : {Size{23, 80}, Size{24, 79}, Size{10, 40}, Size{0, 0}}) {
    const PickerLayout layout = layoutFor(s.rows, s.columns);
    EXPECT_TRUE(layout.tooSmall) << describe(s);
    // A click can arrive while only the notice is shown, so the lookup must find no bar in a
    // layout without room for them.
    EXPECT_FALSE(barCellAt(layout, 5, 40)) << describe(s);
  }
}

// Every part of every size inside the terminal, none over another.
class PickerLayoutSizes : public ::testing::TestWithParam<Size> {};

TEST_P(PickerLayoutSizes, EveryPartFitsAndNoneOverlaps) {
  const Size s = GetParam();
  const PickerLayout layout = layoutFor(s.rows, s.columns);
  ASSERT_FALSE(layout.tooSmall);
  // Shared by all claims below, which lets a cell claimed by two different parts show up wherever
  // they meet.
  std::set<std::pair<int, int>> taken;
  // Rows and columns count from 1, as on a terminal. insert reports false for a cell already
  // present, and that is the overlap.
  const auto claim = [&](int row, int first, int width, const std::string& what) {
    for (int column = first; column < first + width; ++column) {
      EXPECT_GE(row, 1) << what;
      EXPECT_LE(row, s.rows) << what;
      EXPECT_GE(column, 1) << what;
      EXPECT_LE(column, s.columns) << what;
      EXPECT_TRUE(taken.insert({row, column}).second) << what << " at " << row << "," << column;
    }
  };
  claim(layout.titleRow, 1, s.columns, "title");
  // The label, then eight bytes of three columns each: two hex digits and a space or a change
  // mark.
  claim(layout.fileBytesRow, 1, layout.bytesColumn + 8 * 3, "file bytes");
  claim(layout.editedBytesRow, 1, layout.bytesColumn + 8 * 3, "bytes to write");
  claim(layout.noticeRow, 1, s.columns, "notice");
  claim(layout.keysRow, 1, s.columns, "keys");
  for (int c = 0; c < colourCount; ++c) {
    const ColourBlock& b = layout.blocks[c];
    const std::string name = "colour " + std::to_string(c);
    EXPECT_GE(b.swatch.width, 8) << name;
    EXPECT_GE(b.swatch.height, 3) << name;
    EXPECT_GE(b.was.width, 4) << name;
    for (int row = 0; row < b.swatch.height; ++row) {
      // Ten columns hold the longest name with its mark, "normal 1 *".
      claim(b.swatch.row + row, b.textColumn, 10, name + " texts");
      claim(b.swatch.row + row, b.swatch.column, b.swatch.width, name + " swatch");
      claim(b.was.row + row, b.was.column, b.was.width, name + " as it was");
    }
    // Seven columns for the word "approx.", on a row that must be clear of the swatch.
    claim(b.markRow, b.swatch.column, 7, name + " approx. mark");
    for (int channel = 0; channel < channelCount; ++channel) {
      const int row = barRow(layout, c * channelCount + channel);
      // The three bars have to end within the swatch's height, or they would run into the rows
      // below the block.
      EXPECT_LT(row, b.swatch.row + b.swatch.height) << name;
      claim(row, b.focusColumn, 1, name + " focus mark");
      claim(row, b.labelColumn, 1, name + " letter");
      claim(row, b.barColumn, barCells, name + " bar");
      claim(row, b.numberColumn, 2, name + " number");
    }
  }
}

// The smallest size allowed, one just above it in both directions to catch rounding, and three
// roomier ones.
INSTANTIATE_TEST_SUITE_P(Sizes, PickerLayoutSizes,
                         ::testing::Values(Size{24, 80}, Size{25, 81}, Size{30, 100}, Size{40, 140},
                                           Size{60, 250}),
                         [](const auto& info) { return describe(info.param); });

TEST(PickerLayout, LargerTerminalsGetLargerSwatches) {
  const Box small = layoutFor(24, 80).blocks[0].swatch;
  // Only one direction grows at a time, so extra columns must go to the width alone and extra rows
  // to the height alone.
  const Box wide = layoutFor(24, 140).blocks[0].swatch;
  const Box tall = layoutFor(40, 80).blocks[0].swatch;
  EXPECT_GT(wide.width, small.width);
  EXPECT_EQ(wide.height, small.height);
  EXPECT_GT(tall.height, small.height);
  EXPECT_EQ(tall.width, small.width);
}

TEST(PickerLayout, ThePointerFindsTheBarAndTheValueUnderIt) {
  for (const Size s : {Size{24, 80}, Size{40, 140}}) {
    const PickerLayout layout = layoutFor(s.rows, s.columns);
    for (int bar = 0; bar < barCount; ++bar) {
      const ColourBlock& b = layout.blocks[colourOfBar(bar)];
      const int row = barRow(layout, bar);
      // Cell k of a bar stands for value k, so the first cell gives 0 and the thirty-second gives
      // 31.
      EXPECT_EQ(barCellAt(layout, row, b.barColumn), (BarCell{bar, 0})) << describe(s);
      EXPECT_EQ(barCellAt(layout, row, b.barColumn + 31), (BarCell{bar, 31})) << describe(s);
      // The letter and the number are the bar's for the wheel, but no value for a click.
      EXPECT_FALSE(barCellAt(layout, row, b.labelColumn));
      EXPECT_EQ(barOnRow(layout, row, b.labelColumn), bar);
      EXPECT_EQ(barOnRow(layout, row, b.numberColumn + 1), bar);
      // The swatch shares its rows with the bars, so the row alone does not decide: the column
      // must lie within the bar's own part.
      EXPECT_FALSE(barOnRow(layout, row, b.swatch.column));
    }
    EXPECT_FALSE(barOnRow(layout, layout.titleRow, layout.blocks[0].barColumn));
    // The column is a bar's but the row is not, the reverse of the swatch above.
    EXPECT_FALSE(barOnRow(layout, layout.blocks[0].markRow, layout.blocks[0].barColumn));
  }
}

}  // namespace
