// Line mode's echo under the real text screen and line editor: the exact bytes a terminal that
// cannot address the cursor gets, and what a terminal shows after them.
#include "platform/vt/line_mode_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/line_entry.h"
#include "console/text_screen.h"
#include "editor/console_end_services.h"
#include "files/file_channel.h"
#include "platform/posix/posix_file_system.h"
#include "runtime/program_end.h"
#include "support/fake_console.h"
#include "support/fake_key_source.h"
#include "support/vterm_screen.h"

namespace tindre {
namespace {

using platform::Key;
using platform::keys::extended;
using platform::vt::LineModeDisplay;
using testing::FakeConsole;
using testing::FakeKeySource;
using testing::VtermScreen;

namespace scan = platform::scan;

constexpr Key Enter = platform::keys::Enter, Backspace = platform::keys::Backspace,
              Esc = platform::keys::Esc, Tab = platform::keys::Tab;
constexpr Key Home = extended(scan::Home), Left = extended(scan::Left),
              Right = extended(scan::Right), End = extended(scan::End), Ins = extended(scan::Ins),
              Del = extended(scan::Del), Up = extended(scan::Up),
              CtrlLeft = extended(scan::CtrlLeft), CtrlEnd = extended(scan::CtrlEnd);
constexpr Key CtrlT{platform::control::CtrlT, 0}, CtrlA{1, 0},
    CtrlC{platform::control::CtrlC, scan::AltC};

// A batch of keys typed at once: a text of character keys or one key.
struct Batch {
  Batch(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) keys.push_back({static_cast<std::uint8_t>(*c), 0});
  }
  Batch(Key key) : keys{key} {}
  std::vector<Key> keys;
};

FakeConsole redirectedOutput() {
  FakeConsole console;
  console.outputIsConsole = false;
  return console;
}

// The components as the tool wires them in line mode: standard output taken as redirected, the
// display's echo joining it in order. Each batch is typed when the editor waits for a key; when
// they run out, Enter.
class LineModeRig {
 public:
  explicit LineModeRig(bool sharesStandardOutput = true)
      : console(redirectedOutput()),
        display(
            [this, sharesStandardOutput](std::string_view bytes) {
              (sharesStandardOutput ? console.output : echo).append(bytes);
            },
            sharesStandardOutput) {
    screen.setMode(TextScreen::gridMode);
  }

  void type(std::vector<Batch> batches) {
    batches_ = std::move(batches);
    next_ = 0;
    keys.onStarved = [this] {
      if (next_ < batches_.size()) {
        const auto& batch = batches_[next_++].keys;
        keys.keys.insert(keys.keys.end(), batch.begin(), batch.end());
      } else {
        keys.keys.push_back(Enter);
      }
    };
  }

  FakeConsole console;
  std::string echo;  // the display's bytes when it has a terminal of its own
  LineModeDisplay display;
  FakeKeySource keys;
  TextScreen screen{display, console};
  Keyboard keyboard{&keys, console, screen};
  LineEntry entry{screen, keyboard};

 private:
  std::vector<Batch> batches_;
  std::size_t next_ = 0;
};

struct EchoCase {
  const char* name;
  std::vector<Batch> batches;
  std::string line;    // as Enter takes it
  std::string output;  // everything the terminal got, prompt and line end included
};

TEST(LineModeEcho, EachEditSendsTheTerminalExactlyTheseBytes) {
  const std::vector<EchoCase> cases{
      {"plain typing is the transcript's line", {"image.rom"}, "image.rom", "p:image.rom\r\n"},
      {"Backspace at the end is BS, blank, BS", {"abd", Backspace, "c"}, "abc", "p:abd\b \bc\r\n"},
      {"two Backspaces at once", {"abcd", Backspace, Backspace}, "ab", "p:abcd\b \b\b \b\r\n"},
      {"the line end goes after the line, wherever the cursor stood",
       {"abc", Left, Left},
       "abc",
       "p:abc\b\bbc\r\n"},
      {"Esc blanks the line and goes back to its start",
       {"abc", Esc, "x"},
       "x",
       "p:abc\b\b\b   \b\b\bx\r\n"},
      {"an insert rewrites the rest of the line", {"ac", Left, Ins, "b"}, "abc", "p:ac\bbc\bc\r\n"},
      {"Del rewrites the rest and blanks the last place",
       {"abc", Home, Del},
       "bc",
       "p:abc\b\b\bbc \b\b\bbc\r\n"},
      {"Right at the end types a blank", {"a", Right, "b"}, "a b", "p:a b\r\n"},
      {"a refused key rings the bell and writes nothing", {"a", Up, "b"}, "ab", "p:a\ab\r\n"},
      {"the function-key line is not shown", {"a", CtrlT, "b", CtrlT}, "ab", "p:ab\r\n"},
      {"a control code shows as its glyph, never as the control",
       {CtrlA},
       "\x01",
       "p:\xe2\x98\xba\r\n"},
      {"Tab is blanks", {"ab", Tab, "c"}, "ab      c", "p:ab      c\r\n"},
      {"a line longer than a row stays one line",
       {std::string(90, 'x').c_str()},
       std::string(90, 'x'),
       "p:" + std::string(90, 'x') + "\r\n"},
  };
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineModeRig rig;
    rig.type(c.batches);
    EXPECT_EQ(rig.entry.readText("p:"), c.line);
    EXPECT_EQ(rig.console.output, c.output);
  }
}

// Whatever the keys, a terminal that obeys only BS, CR and LF shows the prompt and the line as
// it was taken, and its cursor stands on the next line. The terminal is wide enough that the
// line never wraps, as a line-mode terminal's line does not.
TEST(LineModeEcho, ATerminalShowsTheLineAsTakenAfterAnyEdits) {
  const std::vector<std::vector<Batch>> typings{
      {"one two", CtrlLeft, "T", End, "!"},
      {"abcdef", Left, Left, Left, CtrlEnd, "x"},
      {"abcdef", Home, Ins, "12", Right, Del, Del},
      {"abc", Backspace, Backspace, Backspace, Backspace, "z"},
      {"ab", Right, Right, Backspace, "c"},
      {std::string(85, 'y').c_str(), Home, Del, End, Backspace, "q"},
      {"long line", Esc, "short"},
  };
  for (const auto& typing : typings) {
    LineModeRig rig;
    rig.type(typing);
    const std::string line = rig.entry.readText("p:");
    SCOPED_TRACE(line);
    VtermScreen terminal(4, 200);
    terminal.feed(rig.console.output);
    EXPECT_EQ(terminal.rowText(1), "p:" + line);
    EXPECT_EQ(terminal.cursorRow(), 2);
    EXPECT_EQ(terminal.cursorColumn(), 1);
  }
}

TEST(LineModeEcho, ARefusedLineIsAskedAgainAfterTheTranscriptsMessages) {
  LineModeRig rig;
  for (const Key key : std::vector<Key>{{'1', 0}, {'2', 0}, {'a', 0}, Enter, {'5', 0}, Enter})
    rig.keys.keys.push_back(key);
  EXPECT_EQ(rig.entry.readInteger("tind:"), 5);
  EXPECT_EQ(rig.console.output, "tind:12a\r\n\r\nRedo from start\r\ntind:5\r\n");
}

TEST(LineModeEcho, TypingOnTheBandsLastRowPastItsEdgeAddsNothing) {
  LineModeRig rig;
  rig.screen.locate(29, 1);
  const std::string prompt(75, '>');
  // The insertion point comes to lie just past column 80 twice, each time scrolling the band.
  rig.type({"abcde", std::string(80, 'i').c_str(), Backspace});
  const std::string line = rig.entry.readText(prompt);
  EXPECT_EQ(line, "abcde" + std::string(79, 'i'));
  EXPECT_EQ(rig.console.output, prompt + "abcde" + std::string(80, 'i') + "\b \b\r\n");
}

TEST(LineModeEcho, TheBreakWritesBreakAfterTheWholeLine) {
  LineModeRig rig;
  platform::posix::PosixFileSystem files;
  FileChannel channels{files};
  ConsoleEndServices endServices{rig.screen, rig.keyboard, channels, rig.console};
  ProgramEnd programEnd{endServices};
  rig.type({"abc", Left, Left, CtrlC});
  const int status = programEnd.run([&] { rig.entry.readText("p:"); });
  EXPECT_EQ(status, 0);
  // No key wait: the lines stay on the terminal, as a file keeps them.
  EXPECT_EQ(rig.console.output, "p:abc\b\bbc*Break*");
}

TEST(LineModeEcho, OnATerminalOfItsOwnEachTypedLineEndsItsLine) {
  LineModeRig rig(false);
  rig.keys.onStarved = nullptr;
  for (const Key key : std::vector<Key>{{'a', 0}, {'b', 0}, Backspace, Enter, {'7', 0}, Enter})
    rig.keys.keys.push_back(key);
  EXPECT_EQ(rig.entry.readText("p:"), "a");
  EXPECT_EQ(rig.entry.readInteger("n:"), 7);
  EXPECT_EQ(rig.console.output, "p:a\r\nn:7\r\n") << "the file gets the transcript";
  rig.screen.flush();
  EXPECT_EQ(rig.echo, "a\r\n7\r\n") << "the terminal gets the typing, typed ahead here";
}

}  // namespace
}  // namespace tindre
