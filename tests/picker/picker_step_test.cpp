// The picker's state by table: each key against the record and focus it leaves, the entries, the
// history and the question before leaving, all without a terminal.
#include "picker/picker_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picker/picker_edits.h"
#include "picker/picker_entry.h"

namespace {

using namespace tindre::picker;
using tindre::platform::Key;
namespace scan = tindre::platform::scan;
namespace keys = tindre::platform::keys;

// Creature 1 of the sample image: 0x10BB, 0x2A31, 0x7CD3, 0x3831.
constexpr RecordBytes sample{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};
// A fixed moment stands in for the clock. Each step is handed its time as an argument, so the
// tests of pauses need no real waiting.
const Clock::time_point start{};

// A plain character has its code in the first field of the key and 0 in the second. Control keys
// use the same form below, such as code 26 for Ctrl+Z.
KeyPress ch(char c) {
  return {Key{static_cast<std::uint8_t>(c), 0}};
}
// Keys without a character, such as the arrows. Shift travels beside the key and not in its code,
// so one scan code serves both the step by one and the step by four.
KeyPress ext(std::uint8_t code, bool shift = false) {
  return {keys::extended(code), shift};
}
const KeyPress enter{keys::Enter}, esc{keys::Esc}, tab{keys::Tab}, backspace{keys::Backspace};

// Feeds the inputs 10 ms apart, so no pause is reached unless asked for.
Step run(PickerState state, const std::vector<PickerInput>& inputs) {
  // Every step replaces the whole result, so the request handed back is that of the last input
  // alone; a bell or write asked for earlier in the list is not seen. With no inputs the state
  // comes back as given, with an empty request.
  Step last{std::move(state), {}};
  Clock::time_point now = start;
  for (const PickerInput& input : inputs) {
    now += std::chrono::milliseconds(10);
    last = step(std::move(last.state), input, now);
  }
  return last;
}
Step run(const std::vector<PickerInput>& inputs) {
  return run(freshState(1, sample), inputs);
}

// Collects the bars of all four colours, three to a colour in the order red, green, blue. Bit 15
// of a colour belongs to no bar, so comparing two of these arrays does not compare that bit.
std::array<int, barCount> bars(const RecordBytes& bytes) {
  std::array<int, barCount> values{};
  for (int b = 0; b < barCount; ++b) values[b] = barValue(bytes, b);
  return values;
}

TEST(PickerRecord, BarsReadAndWriteTheirFiveBitsKeepingTheRest) {
  // 0x10BB: red 27, green 5, blue 4.
  EXPECT_EQ(barValue(sample, 0), 27);
  EXPECT_EQ(barValue(sample, 1), 5);
  EXPECT_EQ(barValue(sample, 2), 4);
  const RecordBytes green31 = withBarValue(sample, 1, 31);
  // Only the green bits change: 27 + 31 * 32 + 4 * 1024 = 5115, which is 0x13FB.
  EXPECT_EQ(colourValue(green31, 0), 0x13FB);
  // Bit 15, which no channel holds, stays as it was.
  const RecordBytes top = withColourValue(sample, 3, 0x8000);
  // Bar 11 is the blue of colour 3, as 11 / 3 is 3 with 2 left over. Blue 31 is 0x7C00, and with
  // the kept top bit that makes 0xFC00.
  EXPECT_EQ(colourValue(withBarValue(top, 11, 31), 3), 0xFC00);
  // Values outside 0 to 31 are clamped to the nearer end; they do not wrap or spill into the
  // neighbouring channel.
  EXPECT_EQ(withBarValue(sample, 0, 40), withBarValue(sample, 0, 31));
  EXPECT_EQ(withBarValue(sample, 0, -3), withBarValue(sample, 0, 0));
}

struct KeyCase {
  std::string name;
  std::vector<PickerInput> inputs;
  // Counts bars from 0 to 11 across the whole record, so focus 4 means green of the second colour.
  // Moving past either end wraps round.
  int focus;
  // Bars that differ from the sample afterwards, as (bar, value).
  std::vector<std::pair<int, int>> changed;
};

class PickerKeyTable : public ::testing::TestWithParam<KeyCase> {};

// Each row starts from the sample and lists only the bars that should differ, so a key that
// disturbs another bar fails too. For example Shift+Left takes red from 27 to 23, while
// Shift+Right reaches 31 and stops there.
TEST_P(PickerKeyTable, LeavesFocusAndRecord) {
  const KeyCase& c = GetParam();
  const Step done = run(c.inputs);
  EXPECT_EQ(done.state.focus, c.focus);
  RecordBytes expected = sample;
  for (const auto& [bar, value] : c.changed) expected = withBarValue(expected, bar, value);
  EXPECT_EQ(bars(done.state.edited), bars(expected));
  EXPECT_EQ(done.state.file, sample);  // nothing is written by a key alone
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, PickerKeyTable, ::testing::Values(
    KeyCase{"FocusStartsOnNormalOneRed", {}, 0, {}},
    KeyCase{"DownAndTabMoveOn", {ext(scan::Down), tab}, 2, {}},
    KeyCase{"UpFromTheFirstWrapsToTheLast", {ext(scan::Up)}, 11, {}},
    KeyCase{"ShiftTabMovesBack", {tab, tab, ext(scan::ShiftTab)}, 1, {}},
    KeyCase{"TabFromTheLastWraps", {ext(scan::Up), tab}, 0, {}},
    KeyCase{"LeftAndRightByOne", {ext(scan::Left), ext(scan::Left), ext(scan::Right)}, 0, {{0, 26}}},
    KeyCase{"ShiftRightByFourStopsAt31", {ext(scan::Right, true)}, 0, {{0, 31}}},
    KeyCase{"ShiftLeftByFour", {ext(scan::Left, true)}, 0, {{0, 23}}},
    KeyCase{"PgUpAndPgDnByFour", {ext(scan::Down), ext(scan::PgUp), ext(scan::PgUp), ext(scan::PgDn)}, 1, {{1, 9}}},
    KeyCase{"CtrlLeftByFourWhereShiftDoesNotComeThrough", {ext(scan::CtrlLeft)}, 0, {{0, 23}}},
    KeyCase{"PgDnStopsAt0", {ext(scan::Down), ext(scan::Down), ext(scan::PgDn), ext(scan::PgDn)}, 2, {{2, 0}}},
    KeyCase{"HomeAndEnd", {ext(scan::Home), tab, ext(scan::End)}, 1, {{0, 0}, {1, 31}}},
    KeyCase{"TwoDigitsAndEnter", {ch('1'), ch('2'), enter}, 0, {{0, 12}}},
    KeyCase{"OneDigitAndEnter", {ch('3'), enter}, 0, {{0, 3}}},
    KeyCase{"ADigitThatCannotGrowIsTakenAtOnce", {ch('7'), ext(scan::Down)}, 1, {{0, 7}}},
    KeyCase{"AnotherKeyTakesTheDigitsFirst", {ch('2'), ext(scan::Down)}, 1, {{0, 2}}},
    KeyCase{"DigitsPastThirtyOneAreRefused", {ch('3'), ch('5'), enter}, 0, {}},
    KeyCase{"EscDropsTypedDigits", {ch('2'), esc}, 0, {}},
    KeyCase{"BackspaceTakesADigitBack", {ch('2'), backspace, ch('3'), enter}, 0, {{0, 3}}},
    KeyCase{"DigitsGoToTheFocusedBar", {ext(scan::Up), ch('0'), enter}, 11, {{11, 0}}},
    KeyCase{"HexSetsTheFocusedColour", {tab, tab, tab, ch('#'), ch('F'), ch('F'), ch('3'), ch('9'), ch('2'), ch('1')}, 3, {{3, 31}, {4, 7}, {5, 4}}},
    KeyCase{"HexRoundsToTheNearest", {ch('#'), ch('0'), ch('4'), ch('0'), ch('5'), ch('f'), ch('b')}, 0, {{0, 0}, {1, 1}, {2, 31}}},
    KeyCase{"HexCutShortByEscChangesNothing", {ch('#'), ch('0'), ch('0'), esc}, 0, {}},
    KeyCase{"HexKeepsItsEntryAgainstOtherKeys", {ch('#'), ch('z'), ch('0'), ch('0'), ch('0'), ch('0'), ch('0'), ch('0')}, 0, {{0, 0}, {1, 0}, {2, 0}}},
    KeyCase{"CopyAndPaste", {ch('c'), ext(scan::Up), ch('v')}, 11, {{9, 27}, {10, 5}, {11, 4}}},
    KeyCase{"PasteWithNothingCopiedChangesNothing", {ch('v')}, 0, {}},
    KeyCase{"SwapNormalAndShiny", {ch('x')}, 0, {{0, 19}, {1, 6}, {2, 31}, {3, 17}, {4, 1}, {5, 14}, {6, 27}, {7, 5}, {8, 4}, {9, 17}, {10, 17}, {11, 10}}},
    KeyCase{"ClickSetsABarAndFocusesIt", {BarClick{7, 3}}, 7, {{7, 3}}},
    KeyCase{"WheelMovesByOne", {BarWheel{4, 1}, BarWheel{4, 1}, BarWheel{0, -1}}, 0, {{4, 19}, {0, 26}}}
), [](const auto& info) { return info.param.name; });
// clang-format on

TEST(PickerDigits, APauseOfASecondTakesThemAndNotBefore) {
  // A 2 could still become 20 to 29, so it is held back as typed text with a deadline. A 4 or
  // higher would not wait, as 40 is already past 31.
  PickerState state = step(freshState(1, sample), ch('2'), start).state;
  ASSERT_EQ(deadline(state), start + digitPause);
  // One millisecond early the pause must change nothing: the bar still shows 27 and the digit
  // stays pending. At the deadline itself the digit is taken, so the limit is inclusive.
  state = step(std::move(state), Pause{}, start + digitPause - std::chrono::milliseconds(1)).state;
  EXPECT_EQ(barValue(state.edited, 0), 27);
  EXPECT_EQ(state.typedDigits, "2");
  state = step(std::move(state), Pause{}, start + digitPause).state;
  EXPECT_EQ(barValue(state.edited, 0), 2);
  EXPECT_FALSE(deadline(state));
}

// No third digit could fit in 0 to 31, so 10 is complete as soon as the 0 arrives, 800 ms after
// the 1. The deadline goes with the entry, leaving nothing for a later pause to take.
TEST(PickerDigits, TheSecondDigitIsTakenWithoutWaiting) {
  PickerState state = step(freshState(1, sample), ch('1'), start).state;
  state = step(std::move(state), ch('0'), start + std::chrono::milliseconds(800)).state;
  EXPECT_FALSE(deadline(state));
  EXPECT_EQ(barValue(state.edited, 0), 10);
}

// The 4 is complete by itself, so the 9 begins a new number instead of making 49, and the bar ends
// at 9. A 3 does wait, so the next 9 makes 39, which is refused whole: the 3 is not kept either.
TEST(PickerDigits, ARefusalRingsAndSaysWhy) {
  const Step done = run({ch('4'), ch('9')});  // 4 is taken at once, 9 is taken too
  EXPECT_EQ(barValue(done.state.edited, 0), 9);
  const Step refused = run({ch('3'), ch('9')});
  EXPECT_TRUE(refused.request.bell);
  EXPECT_EQ(refused.state.notice, "a bar takes 0 to 31");
  EXPECT_EQ(refused.state.edited, sample);
}

// Walks through a step, a jump to the end, a swap and a hex colour, then checks each record on the
// way back and forward again. Undo must return whole records, since a swap changes all twelve bars
// at once.
TEST(PickerHistory, UndoAndRedoWalkTheWholeSequence) {
  const std::vector<PickerInput> changes{ext(scan::Right), ext(scan::Down), ext(scan::End), ch('x'),
                                         ch('#'),          ch('0'),         ch('0'),        ch('0'),
                                         ch('0'),          ch('0'),         ch('0')};
  // Every record the changes passed through, the first one included.
  std::vector<RecordBytes> seen{sample};
  Step s{freshState(1, sample), {}};
  for (const PickerInput& input : changes) {
    s = step(std::move(s.state), input, start);
    // Records are noted only when they change, so moving the focus and the unfinished hex digits
    // add nothing. The six zeros count as one change.
    if (s.state.edited != seen.back()) seen.push_back(s.state.edited);
  }
  ASSERT_EQ(seen.size(), 5u);  // Right, End, x and the hex colour; Down changes nothing
  // The condition tests i before lowering it, so the body runs with i from 3 down to 0 and the
  // unsigned index never goes below zero inside it. The last undo is therefore checked against the
  // sample.
  for (std::size_t i = seen.size() - 1; i-- > 0;) {
    s = step(std::move(s.state), ch('u'), start);
    EXPECT_EQ(s.state.edited, seen[i]) << "undo to " << i;
  }
  s = step(std::move(s.state), KeyPress{Key{26, 0}}, start);  // Ctrl+Z with nothing left
  EXPECT_EQ(s.state.edited, sample);
  EXPECT_EQ(s.state.notice, "nothing to undo");
  for (std::size_t i = 1; i < seen.size(); ++i) {
    // Odd steps use U and even ones code 25, Ctrl+Y, so both redo keys are tried within one walk
    // and must share the same history.
    s = step(std::move(s.state), i % 2 ? ch('U') : KeyPress{Key{25, 0}}, start);
    EXPECT_EQ(s.state.edited, seen[i]) << "redo to " << i;
  }
  s = step(std::move(s.state), ch('U'), start);
  EXPECT_EQ(s.state.notice, "nothing to redo");
}

// After a write the caller passes written() the bytes the file now holds, which may be only part
// of what was asked for. Those become the file's side of the state, while the edited record keeps
// the user's colour.
TEST(PickerHistory, AFailedWriteShowsWhatTheFileHoldsAndKeepsTheChanges) {
  Step s = run({ch('#'), ch('f'), ch('f'), ch('f'), ch('f'), ch('f'), ch('f'), ch('w')});
  RecordBytes partly = sample;
  partly[0] = 0xFF;  // one byte reached the file
  const PickerState state = written(std::move(s.state), partly);
  EXPECT_EQ(state.file, partly);
  EXPECT_EQ(colourValue(state.edited, 0), 0x7FFF);
  // The file now has 0x10FF for the first colour and the edit has 0x7FFF, so the change still
  // counts as unsaved and can be written again.
  EXPECT_TRUE(state.unsaved());
}

// Red goes 27, 28, back to 27, then 26. The step left after the undo discards the redo to 28, so U
// finds nothing and the undo list holds just the one step from 27.
TEST(PickerHistory, AChangeAfterUndoDropsWhatWasUndone) {
  const Step s = run({ext(scan::Right), ch('u'), ext(scan::Left), ch('U')});
  EXPECT_EQ(barValue(s.state.edited, 0), 26);
  EXPECT_EQ(s.state.notice, "nothing to redo");
  EXPECT_EQ(s.state.undo.size(), 1u);
}

TEST(PickerHistory, UndoReachesBackPastAWrite) {
  Step s = run({ext(scan::Right), ch('w')});
  ASSERT_TRUE(s.request.write);
  // The record is copied here because the next line moves the state away, and reading it from
  // there afterwards would not be reliable.
  const RecordBytes inFile = s.state.edited;
  PickerState state = written(std::move(s.state), inFile);
  EXPECT_FALSE(state.unsaved());
  state = step(std::move(state), ch('u'), start).state;
  EXPECT_EQ(state.edited, sample);
  // Unsaved follows the difference between record and file, not whether a write has happened: the
  // file holds red 28 and the undo has put the edit back to 27.
  EXPECT_TRUE(state.unsaved());  // the file holds the write now
}

struct LeaveCase {
  std::string name;
  std::vector<PickerInput> inputs;
  // The values in a request's braces are, in order, write, leave, bell and clipboard. Write and
  // leave can be set together, as when the question is answered with w: the write is asked for
  // along with the place to go next.
  Request request;
  bool asking;  // the question still stands
  // Stays true even in rows that ask for a write, because a step only requests it. The file's side
  // of the state changes when written() is called, which these rows do not do.
  bool unsaved;
};

class PickerLeaving : public ::testing::TestWithParam<LeaveCase> {};

// The whole request is compared, so a stray bell or write fails a row as surely as a wrong
// destination.
TEST_P(PickerLeaving, AsksOnlyWhenChangesAreNotWritten) {
  const LeaveCase& c = GetParam();
  const Step done = run(c.inputs);
  EXPECT_EQ(done.request, c.request);
  EXPECT_EQ(done.state.question.has_value(), c.asking);
  EXPECT_EQ(done.state.unsaved(), c.unsaved);
}

// The usual unsaved change in the tables below: red goes from 27 to 28, turning 0x10BB into
// 0x10BC.
const KeyPress right = ext(scan::Right);
// clang-format off
INSTANTIATE_TEST_SUITE_P(Question, PickerLeaving, ::testing::Values(
    LeaveCase{"QuitUnchanged", {ch('q')}, {false, Leaving::Quit, false, {}}, false, false},
    LeaveCase{"EscUnchanged", {esc}, {false, Leaving::Quit, false, {}}, false, false},
    LeaveCase{"NextUnchanged", {ch('n')}, {false, Leaving::NextCreature, false, {}}, false, false},
    LeaveCase{"PreviousUnchanged", {ch('p')}, {false, Leaving::PreviousCreature, false, {}}, false, false},
    LeaveCase{"QuitChangedAsks", {right, ch('q')}, {}, true, true},
    LeaveCase{"EscChangedAsks", {right, esc}, {}, true, true},
    LeaveCase{"NextChangedAsks", {right, ch('n')}, {}, true, true},
    LeaveCase{"PreviousChangedAsks", {right, ch('p')}, {}, true, true},
    LeaveCase{"AnswerWriteWritesThenGoes", {right, ch('n'), ch('w')}, {true, Leaving::NextCreature, false, {}}, false, true},
    LeaveCase{"AnswerEnterWritesThenGoes", {right, ch('q'), enter}, {true, Leaving::Quit, false, {}}, false, true},
    LeaveCase{"AnswerDiscardGoes", {right, ch('p'), ch('d')}, {false, Leaving::PreviousCreature, false, {}}, false, true},
    LeaveCase{"AnswerStayStays", {right, ch('q'), ch('s')}, {}, false, true},
    LeaveCase{"AnswerEscStays", {right, ch('q'), esc}, {}, false, true},
    LeaveCase{"OtherKeysRingAndKeepAsking", {right, ch('q'), ext(scan::Right)}, {false, std::nullopt, true, {}}, true, true},
    LeaveCase{"ChangeUndoneLeavesWithoutAsking", {right, ch('u'), ch('q')}, {false, Leaving::Quit, false, {}}, false, false},
    LeaveCase{"WriteKeyAsksForTheWrite", {right, ch('w')}, {true, std::nullopt, false, {}}, false, true},
    LeaveCase{"EnterWritesToo", {right, enter}, {true, std::nullopt, false, {}}, false, true},
    LeaveCase{"EnterAfterDigitsOnlyTakesThem", {ch('1'), enter}, {}, false, true},
    LeaveCase{"EscAfterDigitsOnlyDropsThem", {ch('1'), esc}, {}, false, false},
    LeaveCase{"AClickWhileAskingDoesNothing", {right, ch('q'), BarClick{3, 0}}, {}, true, true}
), [](const auto& info) { return info.param.name; });
// clang-format on

TEST(PickerColour, HexKeepsBitFifteenAndAValueFormSetsIt) {
  // The top bit is set beforehand so that its loss would show. #FF3921 rounds to 31, 7 and 4,
  // which is 0x10FF, and the kept bit makes it 0x90FF.
  PickerState state = freshState(1, withColourValue(sample, 0, 0x8000));
  for (char c : std::string("#FF3921")) state = step(std::move(state), ch(c), start).state;
  EXPECT_EQ(colourValue(state.edited, 0), 0x90FF);
  state = step(std::move(state), Paste{"#FF3921"}, start).state;
  EXPECT_EQ(colourValue(state.edited, 0), 0x90FF) << "a pasted colour keeps it too";
  // A stored value covers all 16 bits, so here the top bit is cleared along with the channels,
  // unlike with the colour forms above.
  state = step(std::move(state), Paste{"0x001F"}, start).state;
  EXPECT_EQ(colourValue(state.edited, 0), 0x001F) << "the stored value is set whole";
}

struct PasteCase {
  std::string name;
  std::vector<PickerInput> inputs;
  // A paste that is refused must leave the first colour at 0x10BB, or at 0x10BC in rows that press
  // Right first.
  std::uint16_t normalOne;  // afterwards
  Request request;          // of the last input
  std::string notice;
};

class PickerPaste : public ::testing::TestWithParam<PasteCase> {};

// Pasted text is read as one colour or not at all, and never as a run of keys: "xw" must neither
// swap nor write. An accepted paste also ends a half-typed entry, so a 0 typed after it is no
// longer a hex digit.
TEST_P(PickerPaste, AColourSetsTheFocusedOneAndAnythingElseOnlyRings) {
  const PasteCase& c = GetParam();
  const Step done = run(c.inputs);
  EXPECT_EQ(colourValue(done.state.edited, 0), c.normalOne);
  EXPECT_EQ(done.request, c.request);
  EXPECT_EQ(done.state.notice, c.notice);
  EXPECT_FALSE(done.state.question);
  EXPECT_EQ(done.state.file, sample);
}

const Request bell{false, std::nullopt, true, {}};
// clang-format off
INSTANTIATE_TEST_SUITE_P(Forms, PickerPaste, ::testing::Values(
    PasteCase{"SixDigits", {Paste{"#FF3921"}}, 0x10FF, {}, ""},
    PasteCase{"EightBitRoundedWithItsNote", {Paste{"#FF3920"}}, 0x10FF, {}, "#FF3920 -> #FF3921"},
    PasteCase{"ThreeDigits", {Paste{"#F00"}}, 0x001F, {}, ""},
    PasteCase{"FiveBitChannels", {Paste{"0,31,0"}}, 0x03E0, {}, ""},
    PasteCase{"StoredValue", {Paste{"0x7FFF"}}, 0x7FFF, {}, ""},
    PasteCase{"DollarValue", {Paste{"$001F"}}, 0x001F, {}, ""},
    PasteCase{"BlanksAndALineEndAround", {Paste{"  #FF3921\n"}}, 0x10FF, {}, ""},
    PasteCase{"TypedDigitsGiveWay", {ch('2'), Paste{"#F00"}}, 0x001F, {}, ""},
    PasteCase{"TheHexEntryGivesWay", {ch('#'), ch('0'), Paste{"#F00"}, ch('0')}, 0x001F, {}, ""},
    PasteCase{"SwapAndWriteDoNothing", {Paste{"xw"}}, 0x10BB, bell, ""},
    PasteCase{"QuitAndDiscardDoNothing", {right, Paste{"qd"}}, 0x10BC, bell, ""},
    PasteCase{"EscDoesNothing", {Paste{"\x1b"}}, 0x10BB, bell, ""},
    PasteCase{"EnterDoesNothing", {right, Paste{"\n"}}, 0x10BC, bell, ""},
    PasteCase{"TwoColoursOnTwoLines", {Paste{"#FF3921\n#000000"}}, 0x10BB, bell, ""},
    PasteCase{"KeepIsNoColour", {Paste{"="}}, 0x10BB, bell, ""},
    PasteCase{"OutOfRange", {Paste{"32,0,0"}}, 0x10BB, bell, ""},
    PasteCase{"AtTheQuestionNothingIsAnswered", {right, ch('q'), Paste{"w"}, ch('s')}, 0x10BC, {}, ""}
), [](const auto& info) { return info.param.name; });
// clang-format on

TEST(PickerPaste, AtTheQuestionItRingsAndTheQuestionStands) {
  // The same d, typed as a key, would discard the change and leave. Pasted, it answers nothing, so
  // the destination stays empty and the question is still open for a real key.
  const Step s = run({right, ch('q'), Paste{"d"}});
  EXPECT_TRUE(s.request.bell);
  EXPECT_FALSE(s.request.leave);
  EXPECT_TRUE(s.state.question);
}

// Behind the notice that the terminal is too small, only the way out and its question act.
struct UnseenCase {
  std::string name;
  std::vector<PickerInput> inputs;
  Request request;  // of the last input
  // Also chooses how the row begins: true presses Right for a real change, false presses Down,
  // which moves the focus and leaves the record alone.
  bool unsaved;
};

class PickerTooSmall : public ::testing::TestWithParam<UnseenCase> {};

TEST_P(PickerTooSmall, OnlyLeavingActs) {
  const UnseenCase& c = GetParam();
  PickerState state = freshState(1, sample);
  // A change made while the picture was seen.
  state = step(std::move(state), c.unsaved ? right : ext(scan::Down), start).state;
  // Set only after that first key, since behind the notice Right would just ring and the rows with
  // unsaved changes would have none.
  state.screenTooSmall = true;
  const Step done = run(std::move(state), c.inputs);
  EXPECT_EQ(done.request, c.request);
  EXPECT_EQ(done.state.unsaved(), c.unsaved);
  // Unsaved alone compares the edit with the file; this compares it with the sample, so rows
  // without a change must still hold the original record.
  EXPECT_EQ(done.state.edited == sample, !c.unsaved) << "nothing changed unseen";
  EXPECT_FALSE(done.state.helpShown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, PickerTooSmall, ::testing::Values(
    UnseenCase{"RightRings", {right}, bell, false},
    UnseenCase{"WriteRings", {right, ch('w')}, bell, true},
    UnseenCase{"EnterRings", {enter}, bell, false},
    UnseenCase{"SwapRings", {ch('x')}, bell, false},
    UnseenCase{"HelpRings", {ch('?')}, bell, false},
    UnseenCase{"APasteRings", {Paste{"#FFFFFF"}}, bell, false},
    UnseenCase{"AClickDoesNothing", {BarClick{0, 3}}, {}, false},
    UnseenCase{"TheWheelDoesNothing", {BarWheel{0, 1}}, {}, false},
    UnseenCase{"QuitLeaves", {ch('q')}, {false, Leaving::Quit, false, {}}, false},
    UnseenCase{"EscLeaves", {esc}, {false, Leaving::Quit, false, {}}, false},
    UnseenCase{"QuitAsksFirst", {ch('q')}, {}, true},
    UnseenCase{"TheAnswerWrites", {ch('q'), ch('w')}, {true, Leaving::Quit, false, {}}, true},
    UnseenCase{"TheAnswerDiscards", {ch('q'), ch('d')}, {false, Leaving::Quit, false, {}}, true}
), [](const auto& info) { return info.param.name; });
// clang-format on

TEST(PickerTooSmall, TypedDigitsWaitToBeSeenTaken) {
  // The 2 is pending when the screen becomes too small. It must be neither taken nor dropped while
  // hidden, because the user could not see which happened.
  PickerState state = step(freshState(1, sample), ch('2'), start).state;
  state.screenTooSmall = true;
  EXPECT_FALSE(deadline(state)) << "no pause is waited for unseen";
  state = step(std::move(state), Pause{}, start + 2 * digitPause).state;
  EXPECT_EQ(barValue(state.edited, 0), 27);
  state.screenTooSmall = false;
  // The deadline returns with the picture, so the digit was kept. The same pause that did nothing
  // a moment ago now takes it, and red becomes 2.
  ASSERT_TRUE(deadline(state));
  state = step(std::move(state), Pause{}, start + 2 * digitPause).state;
  EXPECT_EQ(barValue(state.edited, 0), 2);
}

TEST(PickerClipboard, YAsksForTheFocusedColourAsHexAndNothingElse) {
  const Step normalOne = run({ch('y')});
  // The five bits are spread over eight when shown: 27, 5 and 4 become 222, 41 and 33, or DE, 29
  // and 21 in hex.
  EXPECT_EQ(normalOne.request.clipboard, "#DE2921");
  EXPECT_EQ(normalOne.state.edited, sample);
  // Up wraps to bar 11, which belongs to the last colour, 0x3831. Its channels 17, 1 and 14 show
  // as 8C, 08 and 73, so the whole colour is copied whichever of its bars has the focus.
  const Step shinyTwo = run({ext(scan::Up), ch('y')});
  EXPECT_EQ(shinyTwo.request.clipboard, "#8C0873");
  PickerState small = freshState(1, sample);
  small.screenTooSmall = true;
  const Step unseen = step(std::move(small), ch('y'), start);
  EXPECT_FALSE(unseen.request.clipboard);
  EXPECT_TRUE(unseen.request.bell);
}

TEST(PickerHelp, QuestionMarkAndF1ShowItAndTheNextKeyOnlyClosesIt) {
  for (const KeyPress& open : {ch('?'), ext(scan::F1)}) {
    Step s = run({open});
    EXPECT_TRUE(s.state.helpShown);
    // With the help open, q is used up by closing it. The empty request shows that it does not
    // also quit, which it would do here otherwise, as nothing is unsaved.
    s = step(std::move(s.state), ch('q'), start);
    EXPECT_FALSE(s.state.helpShown);
    EXPECT_EQ(s.request, Request{});
  }
}

// The old state has an unwritten change on purpose. Focus and the copied colour carry over, so a
// colour can be pasted into the next creature.
TEST(PickerCreature, ANewCreatureKeepsFocusAndCopyButNotTheHistory) {
  const Step s = run({tab, ch('c'), right});
  const RecordBytes other{1, 2, 3, 4, 5, 6, 7, 8};
  const PickerState next = stateForCreature(s.state, 2, other);
  EXPECT_EQ(next.creature, 2);
  EXPECT_EQ(next.focus, 1);
  EXPECT_EQ(next.copied, s.state.copied);
  EXPECT_EQ(next.edited, other);
  // Undo entries are records of the creature left behind; keeping them would let an undo put
  // creature 1's colours into creature 2.
  EXPECT_TRUE(next.undo.empty());
  EXPECT_FALSE(next.unsaved());
}

}  // namespace
