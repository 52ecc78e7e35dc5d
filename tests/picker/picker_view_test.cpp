// The picker's picture of a state: texts, swatches, bars and marks where the layout puts them.
#include "picker/picker_view.h"

#include <gtest/gtest.h>

#include "picker/picker_step.h"

namespace {

using namespace tindre::picker;
using tindre::Rgb;

// Each colour is two bytes, low byte first: BB 10 is 0x10BB, whose lowest five bits give R 27, the
// next five G 5 and the next five B 4. The expected texts and swatches below all follow from these
// bytes.
constexpr RecordBytes sample{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};
// The view prints the address as it gets it here, so these tests need no image and no table of
// offsets.
const ViewContext exact{"sample.rom", 0xAD45, ColourShowing::Exact};

// The change touches R alone. R lies in the low byte, so just the first byte of the record differs
// from the file and the second stays 0x10.
PickerState changedState() {
  PickerState state = freshState(1, sample);
  state.edited = withBarValue(state.edited, 0, 31);  // 0x10BB -> 0x10BF
  return state;
}

TEST(PickerView, HeaderNamesTheRecordAndMarksTheBytesToWrite) {
  const PickerLayout layout = layoutFor(24, 80);
  const PickerPicture p = drawPicker(changedState(), layout, exact);
  EXPECT_EQ(p.rowText(1), "tindre --pick  sample.rom  creature 1 at 0xAD45");
  EXPECT_EQ(p.rowText(2), "in file:   BB 10 31 2A D3 7C 31 38");
  // The star takes the place of the blank after a byte that differs from the file's, so the bytes
  // of both rows stay under each other.
  EXPECT_EQ(p.rowText(3), "to write:  BF*10 31 2A D3 7C 31 38");
  EXPECT_EQ(p.rowText(layout.noticeRow), "changes not written (w writes)");
}

TEST(PickerView, EachColourShowsItsTextsSwatchAndBars) {
  const PickerLayout layout = layoutFor(24, 80);
  const PickerState state = changedState();
  const PickerPicture p = drawPicker(state, layout, exact);
  const ColourBlock& b = layout.blocks[0];
  // Layout rows and columns count from 1 but string positions from 0, hence the "- 1" wherever a
  // column is used in substr. p.at takes the layout's numbers as they are.
  const int top = b.firstBarRow;
  EXPECT_EQ(p.rowText(top).substr(0, 12), " normal 1 * ");
  // Five bits widen to eight as v * 8 + v / 4: R 31 gives 255 (FF), G 5 gives 41 (29) and B 4
  // gives 33 (21).
  EXPECT_EQ(p.rowText(top + 1).substr(1, 7), "#FF2921");
  EXPECT_EQ(p.rowText(top + 2).substr(1, 6), "0x10BF");
  EXPECT_EQ(p.at(top, b.swatch.column).background, (Rgb{0xFF, 0x29, 0x21}));
  // Together with the cell above this checks two opposite corners, so a swatch filled in its first
  // row or first column alone would fail.
  EXPECT_EQ(p.at(top + 2, b.swatch.column + b.swatch.width - 1).background,
            (Rgb{0xFF, 0x29, 0x21}));
  // Beside it, the colour as the file holds it: 0x10BB.
  EXPECT_EQ(p.at(top, b.was.column).background, (Rgb{0xDE, 0x29, 0x21}));
  // The focused R bar: its mark, full up to 31, each cell its channel alone at that value.
  EXPECT_EQ(p.at(top, b.focusColumn).code, '>');
  EXPECT_EQ(p.at(top + 1, b.focusColumn).code, ' ');
  EXPECT_EQ(p.at(top, b.barColumn + 31).code, 219);
  EXPECT_EQ(p.at(top, b.barColumn).foreground, (Rgb{0, 0, 0}));
  EXPECT_EQ(p.at(top, b.barColumn + 31).foreground, (Rgb{0xFF, 0, 0}));
  // The second cell of the B bar stands for value 1, which widens to 8. Cells show their own
  // value, not the colour's B of 4.
  EXPECT_EQ(p.at(top + 2, b.barColumn + 1).foreground, (Rgb{0, 0, 0x08}));
  EXPECT_EQ(p.rowText(top).substr(b.numberColumn - 1), "31");
  // G is 5: six full cells, then the empty ones.
  EXPECT_EQ(p.at(top + 1, b.barColumn + 5).code, 219);
  EXPECT_EQ(p.at(top + 1, b.barColumn + 6).code, 250);
  // Numbers are right-aligned in two columns, so a single digit has a blank before it.
  EXPECT_EQ(p.rowText(top + 1).substr(b.numberColumn - 1), " 5");
  // Shiny 2 unchanged: no mark after its name.
  EXPECT_EQ(p.rowText(layout.blocks[3].firstBarRow).substr(0, 11), " shiny 2   ");
}

// Block 2 holds 0x7CD3: R 19, G 6 and B 31, which widen to 9C, 31 and FF. The three ways of
// showing colours are drawn from one state, so any difference comes from the context alone.
TEST(PickerView, ApproximateColoursAreMarkedAndNumbersOnlyHaveNoSwatch) {
  const PickerLayout layout = layoutFor(24, 80);
  const ColourBlock& b = layout.blocks[2];
  const PickerState state = freshState(1, sample);
  const std::string mark = "approx.";
  // Reads just as many characters as the mark has, from the swatch's first column, so other text
  // in that row does not matter.
  const auto markAt = [&](const PickerPicture& p) {
    return p.rowText(b.markRow).substr(b.swatch.column - 1, mark.size());
  };
  const PickerPicture exactPicture = drawPicker(state, layout, exact);
  // Searches every row and not just the mark's own, so a mark drawn in the wrong place is caught
  // too.
  for (int row = 1; row <= layout.rows; ++row)
    EXPECT_EQ(exactPicture.rowText(row).find(mark), std::string::npos) << "row " << row;
  const PickerPicture approx =
      drawPicker(state, layout, {"sample.rom", 0xAD45, ColourShowing::Approximate});
  EXPECT_EQ(markAt(approx), mark);
  const PickerPicture numbers =
      drawPicker(state, layout, {"sample.rom", 0xAD45, ColourShowing::NumbersOnly});
  EXPECT_EQ(numbers.at(b.swatch.row, b.swatch.column).background, Rgb{});
  EXPECT_EQ(numbers.rowText(b.firstBarRow + 1).substr(1, 7), "#9C31FF");
}

TEST(PickerView, AValueShowsFourHexDigitsWhateverItsSize) {
  const PickerLayout layout = layoutFor(24, 80);
  // 0x001F needs two hex digits; without padding it would read 0x1F. The blanks expected after it
  // show that nothing else is drawn right behind the value.
  const PickerState state = freshState(1, withColourValue(sample, 1, 0x001F));
  const PickerPicture p = drawPicker(state, layout, exact);
  EXPECT_EQ(p.rowText(layout.blocks[1].firstBarRow + 2).substr(1, 10), "0x001F    ");
  const PickerPicture none = drawPicker(freshState(1, RecordBytes{}), layout, exact);
  EXPECT_EQ(none.rowText(layout.blocks[0].firstBarRow + 2).substr(1, 7), "0x0000 ");
  EXPECT_EQ(none.rowText(1), "tindre --pick  sample.rom  creature 1 at 0xAD45");
}

TEST(PickerView, HslBarsShowTheirLettersNumbersAndWhereTheColourLies) {
  const PickerLayout layout = layoutFor(24, 80);
  // Normal 1 as pure green: H 120, S 100%, L 50%.
  PickerState state = freshState(1, withColourValue(sample, 0, 0x03E0));
  // The choice of bars is kept per colour, which is why the last check finds R still on the second
  // block.
  state.hslBars[0] = true;
  const PickerPicture p = drawPicker(state, layout, exact);
  const ColourBlock& b = layout.blocks[0];
  // The row from the bar's letter to its end. rowText drops trailing blanks, so the number is the
  // last thing in it and ends_with can find it.
  const auto tail = [&](int row) {
    return p.rowText(row).substr(static_cast<std::size_t>(b.labelColumn - 1));
  };
  EXPECT_EQ(tail(b.firstBarRow).substr(0, 1), "H");
  EXPECT_EQ(tail(b.firstBarRow + 1).substr(0, 1), "S");
  EXPECT_EQ(tail(b.firstBarRow + 2).substr(0, 1), "L");
  EXPECT_TRUE(tail(b.firstBarRow).ends_with(" 120"));
  EXPECT_TRUE(tail(b.firstBarRow + 1).ends_with(" 100"));
  EXPECT_TRUE(tail(b.firstBarRow + 2).ends_with("  50"));
  // The hue's cells run through the hues; green (a third of the way) is the last one filled.
  EXPECT_EQ(p.at(b.firstBarRow, b.barColumn).foreground, (Rgb{255, 0, 0}));
  // Hue 120 is a third of 360, and a third of 32 cells is 10.67, so cells 0 to 10 are filled and
  // cell 11 is the first empty one.
  EXPECT_EQ(p.at(b.firstBarRow, b.barColumn + 10).code, 219);
  EXPECT_EQ(p.at(b.firstBarRow, b.barColumn + 11).code, 250);
  // The lightness's cells run from black to white through the colour.
  EXPECT_EQ(p.at(b.firstBarRow + 2, b.barColumn).foreground, (Rgb{0, 0, 0}));
  // Half of 32 cells is 16, so at L 50% the cell 16 past the first is the last one filled.
  EXPECT_EQ(p.at(b.firstBarRow + 2, b.barColumn + 16).code, 219);
  EXPECT_EQ(p.at(b.firstBarRow + 2, b.barColumn + 17).code, 250);
  // The other colours keep R, G and B.
  EXPECT_EQ(p.rowText(layout.blocks[1].firstBarRow).substr(b.labelColumn - 1, 1), "R");
}

TEST(PickerView, EntriesAndTheQuestionStandInTheNoticeRow) {
  const PickerLayout layout = layoutFor(24, 80);
  PickerState state = freshState(1, sample);
  state.typedDigits = "1";
  // A fresh state has the focus on R of normal 1, so the typed digit and its cursor replace that
  // bar's number, 27.
  EXPECT_EQ(drawPicker(state, layout, exact).rowText(layout.blocks[0].firstBarRow).substr(77),
            "1_");
  state.typedDigits.clear();
  // Bars are numbered through the record, three to a colour: 4 = 1 * 3 + 1 is G of normal 2. A hex
  // entry is for the whole colour, so the notice names the colour and not the bar.
  state.focus = 4;
  state.hexEntry = "FF3";
  EXPECT_EQ(drawPicker(state, layout, exact).rowText(layout.noticeRow), "# for normal 2: #FF3_");
  // Each entry is cleared before the next is set, so this test says nothing about which one would
  // win the row.
  state.hexEntry.reset();
  state.question = Leaving::NextCreature;
  EXPECT_EQ(drawPicker(state, layout, exact).rowText(layout.noticeRow),
            "Changes not written before the next creature: w write, d discard, s stay");
}

TEST(PickerView, HelpListsEveryKeyAndTooSmallSaysWhatIsNeeded) {
  PickerState state = freshState(1, sample);
  state.helpShown = true;
  const PickerLayout layout = layoutFor(24, 80);
  const PickerPicture help = drawPicker(state, layout, exact);
  // The key list starts two rows below the top of the first block and takes one row per entry, in
  // the order keyHelp() gives them.
  int row = layout.blocks[0].firstBarRow + 2;
  for (const KeyHelp& line : keyHelp()) {
    EXPECT_NE(help.rowText(row).find(line.action), std::string::npos) << line.keys;
    ++row;
  }
  // After the loop row is one past the last entry, so at least one row stays free above the
  // notice. A new key in keyHelp() can make this fail.
  EXPECT_LT(row, layout.noticeRow);
  // layoutFor takes rows first, while the message gives columns first. The help is still switched
  // on here, yet the size message takes its place.
  const PickerPicture small = drawPicker(state, layoutFor(20, 70), exact);
  EXPECT_EQ(small.rowText(1), "The picker needs 80x24; this terminal is 70x20.");
  for (int r = 2; r <= 20; ++r) EXPECT_EQ(small.rowText(r), "");
  // A pending question must stay readable at this size, since the keys that answer it still act;
  // it moves to the row under the message.
  state.question = Leaving::Quit;
  const PickerPicture asking = drawPicker(state, layoutFor(20, 70), exact);
  EXPECT_EQ(asking.rowText(2), "Changes not written before leaving: w write, d discard, s stay");
}

TEST(PickerView, ANameTheFontLacksShowsQuestionMarks) {
  // The name is UTF-8 and is converted by character, not by byte: the two bytes of é become one
  // cell, the three of € a single question mark, and ESC another. That makes 25 characters up to
  // the end of ".rom".
  const PickerPicture p = drawPicker(freshState(1, sample), layoutFor(24, 80),
                                     {"caf\xC3\xA9\xE2\x82\xAC\x1B.rom", 0xAD45});
  // é is in the font (130), € is not, ESC is a control code.
  EXPECT_EQ(p.rowText(1).substr(0, 25), "tindre --pick  caf\x82??.rom");
}

}  // namespace
