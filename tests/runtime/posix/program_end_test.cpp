// The ways out over the real text screen, keyboard and channels: what each shows, awaits, returns.
#include "runtime/program_end.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "editor/console_end_services.h"
#include "platform/posix/posix_file_system.h"
#include "runtime/message_catalogue.h"
#include "runtime/program_stop.h"
#include "support/fake_console.h"
#include "support/fake_display.h"
#include "support/fake_key_source.h"
#include "support/forwarding_file_system.h"
#include "support/scratch_folder.h"

namespace tindre {
namespace {

using testing::FakeConsole;
using testing::FakeDisplay;
using testing::FakeKeySource;

// Printed as 1A2B:00C4, two four-digit hexadecimal halves; the second half has leading zeros so
// that the expected texts also check the padding.
constexpr CallAddress someCall{0x1A2B, 0x00C4};

class ProgramEndTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.setMode(12); }

  // Runs an ending and gives its exit status; the rows as they stood while the program waited
  // for the last key are kept in shownBeforeKey.
  template <class Ending>
  int endWith(Ending ending) {
    // The rows have to be copied at this moment: once the key arrives the ending gives the display
    // back, and FakeDisplay::restore() empties its cells, so a later rowText would find blank
    // rows. The keyTyped guard lets the hook type a single key however often it runs, and tells a
    // test afterwards whether the ending really had to wait.
    keys.onStarved = [this] {
      for (int row = 1; row <= 30; ++row) shownBeforeKey[row] = display.rowText(row);
      if (!keyTyped) keys.type('x');
      keyTyped = true;
    };
    return ending();
  }

  // The order of these members matters. The later ones are built from references to the earlier
  // ones, and C++ builds them from top to bottom and destroys them in reverse, so nothing outlives
  // what it refers to.
  FakeDisplay display;
  FakeConsole console;
  FakeKeySource keys;
  TextScreen screen{display, console};
  Keyboard keyboard{&keys, console, screen};
  platform::posix::PosixFileSystem files;
  FileChannel channels{files};
  ConsoleEndServices services{screen, keyboard, channels, console};
  ProgramEnd programEnd{services};
  // Indexed by the row number itself, 1 to 30; element 0 is not used.
  std::array<std::string, 31> shownBeforeKey;
  bool keyTyped = false;
};

TEST_F(ProgramEndTest, FatalReportLeavesTheEmptyRowAndAsksForAKey) {
  screen.printLine("Please type in the number");
  screen.printLine("255.5");  // the cursor stands at the start of the empty row 3

  EXPECT_EQ(endWith([&] { return programEnd.reportFatal(5, someCall); }), 1);

  // Two printed lines leave the cursor at the start of row 3. The report opens with a line break,
  // so row 3 stays empty, the message stands in row 4, and the question follows in row 6 after one
  // more empty row.
  EXPECT_EQ(shownBeforeKey[3], "");
  EXPECT_EQ(shownBeforeKey[4], "Illegal function call in module TINDRE   at address 1A2B:00C4");
  EXPECT_EQ(shownBeforeKey[5], "");
  EXPECT_EQ(shownBeforeKey[6], "Hit any key to return to system");
  EXPECT_TRUE(display.restored);
  EXPECT_FALSE(display.inGrid);
  EXPECT_TRUE(console.breakRestored);
  EXPECT_EQ(programEnd.currentError(), 5);
}

TEST_F(ProgramEndTest, CodesWithoutAMessageAreUnprintable) {
  EXPECT_EQ(endWith([&] { return programEnd.reportFatal(1, someCall); }), 1);
  // Nothing was printed beforehand, so the report's opening line break leaves row 1 empty and the
  // message lands in row 2.
  EXPECT_EQ(shownBeforeKey[2], "Unprintable error in module TINDRE   at address 1A2B:00C4");
}

TEST_F(ProgramEndTest, KeysTypedBeforeTheQuestionOrDuringThePauseDoNotCount) {
  keys.type('a');  // typed while the report was still being written
  // The second early key arrives while the ending sleeps. Should either key be taken for the
  // answer, the source would not run dry, the hook in endWith would not run, and keyTyped would
  // stay false.
  console.onPause = [&] { keys.type('b'); };
  EXPECT_EQ(endWith([&] { return programEnd.reportFatal(6, someCall); }), 1);
  // An assertion that stops the test, because the next line reads the first element.
  ASSERT_EQ(console.pauses.size(), 1u);
  EXPECT_EQ(console.pauses[0], std::chrono::milliseconds(250)) << "the pause's whole length";
  EXPECT_TRUE(keyTyped) << "the wait ended on a key typed before it began";
  EXPECT_EQ(shownBeforeKey[4], "Hit any key to return to system");
}

TEST_F(ProgramEndTest, RedirectedOutputGetsTheReportAndNoKeyIsAwaited) {
  console.outputIsConsole = false;
  // The fixture's screen was built while output still counted as a console. This set is built
  // after the change, and shares the fixture's console, keys and channels so that the checks below
  // can still look there.
  TextScreen redirected{display, console};
  Keyboard keyboard2{&keys, console, redirected};
  ConsoleEndServices redirectedServices{redirected, keyboard2, channels, console};
  ProgramEnd ending{redirectedServices};
  EXPECT_EQ(endWith([&] { return ending.reportFatal(6, CallAddress{0x0001, 0xBEEF}); }), 1);
  // The text starts and ends with a line break and holds no question about a key. The address half
  // 0x0001 prints as 0001.
  EXPECT_EQ(console.output, "\r\nOverflow in module TINDRE   at address 0001:BEEF\r\n");
  EXPECT_EQ(keys.waits, 0);
}

TEST_F(ProgramEndTest, BreakStandsRightAfterTheTypedText) {
  // No line end is written, so the cursor stays right after the last letter. The break's text
  // continues row 1, and the question comes in row 2 with no empty row between, unlike after a
  // fatal report.
  screen.writeText("file name?:rom.g");
  EXPECT_EQ(endWith([&] { return programEnd.breakProgram(); }), 0);
  EXPECT_EQ(shownBeforeKey[1], "file name?:rom.g*Break*");
  EXPECT_EQ(shownBeforeKey[2], "Hit any key to return to system");
  EXPECT_EQ(programEnd.currentError(), error::Break);
}

TEST_F(ProgramEndTest, NormalEndClosesTheChannelsAndRestoresWithoutWaiting) {
  const testing::ScratchFolder scratch;
  ASSERT_TRUE(scratch.made()) << scratch.whyNot();
  const auto& dir = scratch.path();
  const auto previous = std::filesystem::current_path();
  // The channel is opened by a bare file name, so the scratch folder has to be the current one
  // during the open. The old folder is put back before the next assertion, which could otherwise
  // leave the test early and strand later tests there.
  std::filesystem::current_path(dir);
  channels.open("ending.bin", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  std::filesystem::current_path(previous);
  // Shows that the channel was open to begin with; without this, the null block after the ending
  // would prove nothing.
  ASSERT_NE(channels.block(1), nullptr);

  EXPECT_EQ(endWith([&] { return programEnd.endProgram(); }), 0);
  EXPECT_EQ(channels.block(1), nullptr);
  EXPECT_EQ(keys.waits, 0);
  EXPECT_TRUE(display.restored);
  EXPECT_EQ(programEnd.currentError(), 0);
}

// The host's files, a base ahead of the decorator so that they exist before it forwards to them.
struct HostFiles {
  platform::posix::PosixFileSystem real;
};

// The real file system, but every close reports a write fault after closing.
class ClosingFails : private HostFiles, public testing::ForwardingFileSystem {
 public:
  ClosingFails() : ForwardingFileSystem(real) {}
  std::optional<platform::FileFailure> close(platform::FileHandle handle) override {
    // The handle is really released, so only the answer is a failure and no descriptor stays open
    // behind the test.
    real.close(handle);
    return platform::FileFailure::WriteFault;
  }
};

TEST_F(ProgramEndTest, AFailedCloseAtTheNormalEndIsReportedNotPassedOverAsSuccess) {
  const testing::ScratchFolder scratch;
  ASSERT_TRUE(scratch.made()) << scratch.whyNot();
  const auto& dir = scratch.path();
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::ofstream("a.bin").put('a');  // existing files: the open of a missing one closes a handle
  std::ofstream("b.bin").put('b');
  ClosingFails failingFiles;
  FileChannel failingChannels{failingFiles};
  failingChannels.open("a.bin", 1, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  failingChannels.open("b.bin", 2, FileChannel::noRecordLength, FileChannel::byteAddressedMode);
  std::filesystem::current_path(previous);
  console.outputIsConsole = false;
  TextScreen redirected{display, console};
  Keyboard keyboard2{&keys, console, redirected};
  ConsoleEndServices failingServices{redirected, keyboard2, failingChannels, console};
  ProgramEnd ending{failingServices};

  EXPECT_EQ(endWith([&] { return ending.endProgram(); }), 1)
      << "a failure must not read as success";
  // Both closes fail, yet the message appears once, and without the module and address that a
  // fatal report with a call address carries.
  EXPECT_EQ(console.output, "\r\nDevice fault\r\n");
  EXPECT_EQ(failingChannels.block(1), nullptr);
  EXPECT_EQ(failingChannels.block(2), nullptr) << "every channel is closed, not just the first";
  EXPECT_EQ(ending.currentError(), error::DeviceFault);
}

TEST_F(ProgramEndTest, StartUpRefusalsPrintTheMessageAloneAndDoNotWait) {
  // No call address is passed, so the message stands without the module and address part.
  EXPECT_EQ(endWith([&] { return programEnd.reportFatal(error::RequiresNewerSystem); }), 1);
  // Read after the ending has returned. The text can still be there only because no restore()
  // followed it, as that would have emptied the cells.
  EXPECT_EQ(display.rowText(2), "Requires DOS 2.10 or later");
  EXPECT_EQ(keys.waits, 0);
}

TEST_F(ProgramEndTest, TheLowLevelReportIsTheLeadAndTheMessage) {
  // Called on the class itself, so it needs no screen or other services. The two pieces are joined
  // before the comparison, so where one stops and the next begins is not checked.
  const auto texts = ProgramEnd::lowLevelReport(message::FloatingPointNotLoaded);
  EXPECT_EQ(std::string(texts[0]) + std::string(texts[1]),
            "\r\nrun-time error R6002\r\n- floating point not loaded\r\n");
}

// How the script stopped decides the ending, as main runs it.
TEST_F(ProgramEndTest, RunEndsTheScriptAsItStopped) {
  struct Case {
    std::string how;
    std::function<void()> script;
    int status;
    std::uint16_t currentError;
    std::string row2;  // how row 2 begins while the key is awaited (the script printed row 1)
    bool keyAwaited;
  };
  const std::vector<Case> cases{
      {"it returned", [] {}, 0, 0, "", false},
      {"the end of the input", [] { ProgramStop::raiseEndOfInput(); }, 0, 0, "", false},
      {"the terminal's hang-up", [] { ProgramStop::raiseHangUp(); }, 1, error::TerminalClosed, "",
       false},
      {"the break", [] { ProgramStop::raiseBreak(); }, 0, error::Break,
       "Hit any key to return to system", true},
      {"a run-time error",
       [] {
         // The address is attached before the throw, which is why this case expects it in the
         // report. The memory case below has no address of its own, so its expected text stops
         // just before the digits.
         RunTimeError failure(error::DiskFull);
         failure.markAddress(someCall);
         throw failure;
       },
       1, error::DiskFull, "Disk full in module TINDRE   at address 1A2B:00C4", true},
      {"memory that ran out", [] { throw std::bad_alloc(); }, 1, error::OutOfMemory,
       "Out of memory in module TINDRE   at address ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Each case gets its own display and keys, so that a restored display or a left-over key from
    // one case cannot decide the next. The console and channels are shared by all cases.
    FakeDisplay shown;
    FakeKeySource typed;
    TextScreen text{shown, console};
    text.setMode(12);
    Keyboard keys2{&typed, console, text};
    ConsoleEndServices endServices{text, keys2, channels, console};
    ProgramEnd ending{endServices};
    bool awaited = false;
    std::string row2;
    // Runs only when the ending finds no key to take, so awaited stays false for the endings that
    // do not ask.
    typed.onStarved = [&] {
      awaited = true;
      row2 = shown.rowText(2);
      typed.type('x');
    };
    EXPECT_EQ(ending.run([&] {
      // Leaves row 1 without a line end. A report's opening line break then puts its message in
      // row 2; a break writes its text into row 1 and its question into row 2.
      text.writeText("ab");
      c.script();
    }),
              c.status);
    EXPECT_EQ(ending.currentError(), c.currentError);
    EXPECT_EQ(awaited, c.keyAwaited);
    if (c.keyAwaited) {
      // A search for the prefix that may only match at position 0, so it tests how the row begins
      // and ignores the rest.
      EXPECT_EQ(row2.rfind(c.row2, 0), 0u) << row2;
    }
    EXPECT_TRUE(shown.restored) << "the display was not given back";
  }
}

// The terminal goes away while the ending waits for its key or drops the keys typed ahead: that
// step ends, the rest of the ending runs, and what ended the run stays what it was.
TEST_F(ProgramEndTest, AHangUpInTheEndingsKeyStepsEndsThatStepOnly) {
  // Hangs up from inside a key step: in the wait in every case, and already in the discard when
  // hangUpAtDiscard is set.
  struct HangingUpKeys : FakeKeySource {
    void discardTypedAhead() override {
      if (hangUpAtDiscard) hangUp();
    }
    void waitForKey() override { hangUp(); }
    bool hangUpAtDiscard = false;
  };
  const struct {
    std::string how;
    std::function<int(ProgramEnd&)> ending;
    bool atDiscard;
    int status;
    std::uint16_t currentError;
  } cases[] = {
      {"the fatal report's key wait", [](ProgramEnd& end) { return end.reportFatal(25); }, false, 1,
       error::DeviceFault},
      {"the fatal report's discard", [](ProgramEnd& end) { return end.reportFatal(25); }, true, 1,
       error::DeviceFault},
      {"the break's discard", [](ProgramEnd& end) { return end.breakProgram(); }, true, 0,
       error::Break},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    FakeDisplay shown;
    HangingUpKeys gone;
    // Turns the hang-up into a program stop raised in the middle of the ending's own key step, the
    // situation the ending has to absorb.
    gone.setHangUpHandler([] { ProgramStop::raiseHangUp(); });
    gone.hangUpAtDiscard = c.atDiscard;
    TextScreen text{shown, console};
    text.setMode(12);
    Keyboard keys2{&gone, console, text};
    ConsoleEndServices endServices{text, keys2, channels, console};
    ProgramEnd ending{endServices};
    EXPECT_EQ(c.ending(ending), c.status);
    // Error 25 remains the device fault and a break remains a break; neither turns into
    // error::TerminalClosed, which a hang-up in the script itself would give.
    EXPECT_EQ(ending.currentError(), c.currentError);
    EXPECT_TRUE(shown.restored) << "the display was not given back";
  }
}

TEST_F(ProgramEndTest, TheBreakStandsAfterWhatTheScriptShowed) {
  // Set by hand because run is called here without endWith, which would have installed its own
  // hook.
  keys.onStarved = [this] {
    shownBeforeKey[1] = display.rowText(1);
    keys.type('x');
  };
  EXPECT_EQ(programEnd.run([&] {
    screen.writeText("tind:12");
    ProgramStop::raiseBreak();
  }),
            0);
  EXPECT_EQ(shownBeforeKey[1], "tind:12*Break*");
}

TEST_F(ProgramEndTest, AnErrorPutsTheFloatingPointEnvironmentBack) {
  console.outputIsConsole = false;  // no key wait
  EXPECT_EQ(programEnd.run([] {
    // Changed inside the script, so that the mode is already wrong when the error leaves it and
    // run has to put it right.
    std::fesetround(FE_DOWNWARD);  // whatever the failing code left
    RunTimeError::raise(error::Overflow);
  }),
            1);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  // The rounding mode belongs to the thread and outlasts the test, so it is reset even when the
  // check above has failed.
  std::fesetround(FE_TONEAREST);
}

}  // namespace
}  // namespace tindre
