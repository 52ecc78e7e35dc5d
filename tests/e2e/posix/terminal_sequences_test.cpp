// Whole sessions on terminals older than xterm: every byte the tool sends is a sequence the
// terminal implements, and the session shows the same screen as on a terminal that has them all.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/posix/e2e_support.h"

namespace tindre::testing::e2e {
namespace {

using namespace std::literals;
using Variables = std::vector<std::pair<std::string, std::string>>;

// One unit of the output: a control byte, an escape or control sequence, or a printable run.
struct Unit {
  std::string bytes;
  bool printable = false;
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Splits the output into units. An ESC ] P of the Linux console takes seven hex digits, its ESC
// ] R none; any other OSC runs to BEL or ST.
std::vector<Unit> unitsOf(std::string_view bytes) {
  std::vector<Unit> units;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t start = i;
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b && i + 1 < bytes.size()) {
      const char kind = bytes[i + 1];
      i += 2;
      if (kind == '[') {
        while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x3F) ++i;
        if (i < bytes.size()) ++i;  // the final byte
      } else if (kind == ']') {
        if (i < bytes.size() && bytes[i] == 'P') {
          i = std::min(bytes.size(), i + 8);
        } else if (i < bytes.size() && bytes[i] == 'R') {
          ++i;
        } else {
          while (i < bytes.size() && bytes[i] != '\a' && bytes.substr(i, 2) != "\x1b\\") ++i;
          i = std::min(bytes.size(), i + 1);
        }
      }
      units.push_back({std::string(bytes.substr(start, i - start)), false});
    } else if (c < 0x20 || c == 0x7f) {
      ++i;
      units.push_back({std::string(1, static_cast<char>(c)), false});
    } else {
      while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x20 && bytes[i] != 0x7f)
        ++i;
      units.push_back({std::string(bytes.substr(start, i - start)), true});
    }
  }
  return units;
}

// A sequence as the lists below write it: each number of a CSI sequence as '#', but the modes
// (h, l) keep theirs; the palette entry of ESC ] P as "<entry>".
std::string normalised(std::string_view sequence) {
  if (sequence.starts_with("\x1b]P")) return "\x1b]P<entry>";
  if (!sequence.starts_with("\x1b[") || sequence.ends_with('h') || sequence.ends_with('l'))
    return std::string(sequence);
  std::string text;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    if (isDigit(sequence[i])) {
      text.push_back('#');
      while (i + 1 < sequence.size() && isDigit(sequence[i + 1])) ++i;
    } else {
      text.push_back(sequence[i]);
    }
  }
  return text;
}

struct SequenceList {
  std::set<std::string, std::less<>> sequences;  // normalised
  std::set<int> sgr;                             // the SGR parameters it knows
};

std::set<int> range(int first, int last, std::set<int> more = {}) {
  for (int n = first; n <= last; ++n) more.insert(n);
  return more;
}

// Sequences every list has: the C0 controls and the cursor moves of the VT100.
std::set<std::string, std::less<>> vt100Core() {
  return {"\a",
          "\b",
          "\t",
          "\n",
          "\r",
          "\x18",
          "\x1b[#;#H",
          "\x1b[#H",
          "\x1b[H",
          "\x1b[;#H",
          "\x1b[#C",
          "\x1b[C",
          "\x1b[#A",
          "\x1b[#B",
          "\x1b[#D",
          "\x1b[J",
          "\x1b[#J",
          "\x1b[K",
          "\x1b[#K",
          "\x1b[r",
          "\x1b[#;#r",
          "\x1b"
          "D",
          "\x1b"
          "E",
          "\x1b"
          "M",
          "\x1b"
          "7",
          "\x1b"
          "8",
          "\x1b[?7h",
          "\x1b[?7l",
          "\x1b[c"};
}

// The Linux console, from the kernel's console driver (drivers/tty/vt/vt.c: do_con_trol,
// set_mode and csi_m): no CSI S or T, no alternate screen, no cursor shapes, no bracketed paste;
// its palette set with ESC ] P n rrggbb and put back with ESC ] R.
SequenceList linuxConsole() {
  SequenceList list{vt100Core(), range(30, 37, range(40, 47, range(90, 97, range(100, 107))))};
  for (const char* s : {"\x1b[#L", "\x1b[L", "\x1b[#M", "\x1b[M", "\x1b[#P", "\x1b[P", "\x1b[#X",
                        "\x1b[#@", "\x1b[#G", "\x1b[#d", "\x1b[s", "\x1b[u", "\x1b[?25h",
                        "\x1b[?25l", "\x1b]P<entry>", "\x1b]R", "\x1b[#n"})
    list.sequences.insert(s);
  for (const int n : {0, 1, 2, 4, 5, 7, 10, 11, 12, 21, 22, 24, 25, 27, 39, 49}) list.sgr.insert(n);
  return list;
}

// The VT220 (its programmer reference; the terminfo entry vt220): no colour, no alternate screen,
// no CSI S.
SequenceList vt220() {
  SequenceList list{vt100Core(), {0, 1, 4, 5, 7, 22, 24, 25, 27}};
  for (const char* s : {"\x1b[#L", "\x1b[L", "\x1b[#M", "\x1b[M", "\x1b[#P", "\x1b[#X", "\x1b[#@",
                        "\x1b[?25h", "\x1b[?25l"})
    list.sequences.insert(s);
  return list;
}

// GNU screen 4 (its manual's list of control sequences): CSI S and T, the alternate screen, 256
// colours (38;5;n, 48;5;n), no cursor shapes, no bracketed paste.
SequenceList gnuScreen() {
  SequenceList list{
      vt100Core(),
      range(30, 37, range(40, 47, {0, 1, 2, 3, 4, 5, 7, 22, 23, 24, 25, 27, 38, 39, 48, 49}))};
  for (const char* s : {"\x1b[#L", "\x1b[L", "\x1b[#M", "\x1b[M", "\x1b[#P", "\x1b[#X", "\x1b[#@",
                        "\x1b[S", "\x1b[#S", "\x1b[T", "\x1b[#T", "\x1b[?25h", "\x1b[?25l",
                        "\x1b[?1049h", "\x1b[?1049l", "\x1b[#G", "\x1b[#d"})
    list.sequences.insert(s);
  return list;
}

// Whether an SGR sequence's parameters are all known: 38;5;n and 48;5;n count as one each where
// the list has 38 and 48.
bool knownSgr(std::string_view sequence, const SequenceList& list) {
  std::vector<int> numbers;
  std::string_view body = sequence.substr(2, sequence.size() - 3);
  if (body.empty()) return list.sgr.contains(0);
  for (std::size_t start = 0;;) {
    const std::size_t end = body.find(';', start);
    const std::string_view number = body.substr(start, end - start);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
      return false;
    numbers.push_back(std::atoi(std::string(number).c_str()));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if ((numbers[i] == 38 || numbers[i] == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5 &&
        list.sgr.contains(numbers[i])) {
      i += 2;
      continue;
    }
    if (!list.sgr.contains(numbers[i])) return false;
  }
  return true;
}

bool known(const Unit& unit, const SequenceList& list) {
  if (unit.printable) return true;
  if (unit.bytes.starts_with("\x1b[") && unit.bytes.ends_with('m') &&
      unit.bytes.find('?') == std::string::npos)
    return knownSgr(unit.bytes, list);
  return list.sequences.contains(normalised(unit.bytes));
}

// The output as a terminal with only the listed sequences shows it: whatever it does not know it
// leaves out, CSI S included (libvterm has everything else the lists name; the console's palette
// it cannot read).
std::string asShownWith(std::string_view bytes, const SequenceList& list) {
  std::string shown;
  for (const Unit& unit : unitsOf(bytes))
    if (known(unit, list) && !unit.bytes.starts_with("\x1b]")) shown += unit.bytes;
  return shown;
}

class TerminalSequencesTest : public ToolRunTest {
 protected:
  // A whole session: the name, the creature, seven values, up to the eighth prompt. Each step
  // waits for its text in what the tool sent since the step began (a blank between words is
  // skipped over, not sent). None (a failure noted) when a step is missed.
  std::unique_ptr<PtyProcess> runToEighthPrompt(const Variables& environment, int columns = 80) {
    writeImage(sampleImage());
    PtyOptions options;
    options.columns = columns;
    options.workingDirectory = work;
    options.environment = environment;
    auto tool =
        std::make_unique<PtyProcess>(std::vector<std::string>{toolPath().string()}, options);
    // A step missed fails the run there: every later one would only wait out its timeout too.
    bool reached = true;
    const auto step = [&tool, &reached](std::string_view keys, std::string_view text) {
      if (!reached) return;
      const std::size_t before = tool->transcript().size();
      tool->send(keys);
      reached = tool->waitFor([&](const VtermScreen&) {
        return tool->transcript().find(text, before) != std::string::npos;
      });
      if (!reached) ADD_FAILURE() << "never showed '" << text << "'";
    };
    step("", "name?:");
    step("image.rom\r", "tind:");
    step(std::to_string(creature) + "\r", "shiny");
    for (int k = 0; k < 8; ++k) {
      step(" ", valuePrompts[k].substr(valuePrompts[k].size() - 6));
      if (k < 7) step(valueFor(k) + "\r", "done.");
    }
    if (!reached) tool.reset();
    return tool;
  }

  void finish(PtyProcess& tool) {
    tool.send(valueFor(7) + "\r");
    for (int attempt = 0; attempt < 40; ++attempt) {
      tool.send("x");
      if (const int status = tool.waitExit(250ms); status != -1) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return;
      }
    }
    ADD_FAILURE() << "the tool did not end";
  }
};

TEST_F(TerminalSequencesTest, EachTerminalGetsOnlyTheSequencesItHasAndShowsTheSameScreen) {
  // The screen of a terminal that has every sequence, taken before that run ends (the image is
  // the tool's until then).
  std::vector<std::string> rows;
  int cursorRow = 0, cursorColumn = 0;
  {
    auto reference = runToEighthPrompt({});
    ASSERT_TRUE(reference);
    const VtermScreen& full = reference->screen();
    ASSERT_EQ(full.rowText(28), valuePrompts[7]) << "the band has scrolled";
    for (int row = 1; row <= 30; ++row) rows.push_back(full.rowText(row));
    cursorRow = full.cursorRow();
    cursorColumn = full.cursorColumn();
    finish(*reference);
  }

  const struct {
    const char* term;
    SequenceList list;
  } terminals[] = {{"linux", linuxConsole()}, {"vt220", vt220()}, {"screen", gnuScreen()}};
  for (const auto& t : terminals) {
    SCOPED_TRACE(t.term);
    auto tool = runToEighthPrompt({{"TERM", t.term}, {"COLORTERM", ""}});
    ASSERT_TRUE(tool);
    const std::string atEighth = tool->transcript();
    const std::string_view scroll = t.list.sequences.contains("\x1b[S") ? "\x1b[S"sv
                                                                        : "\x1b[29H\x1b"
                                                                          "D"sv;
    EXPECT_NE(atEighth.find(scroll), std::string::npos) << "the band has scrolled";
    VtermScreen shown;
    shown.feed(asShownWith(atEighth, t.list));
    for (int row = 1; row <= 30; ++row) EXPECT_EQ(shown.rowText(row), rows[row - 1]) << row;
    EXPECT_EQ(shown.cursorRow(), cursorRow);
    EXPECT_EQ(shown.cursorColumn(), cursorColumn);

    finish(*tool);
    for (const Unit& unit : unitsOf(tool->transcript()))
      EXPECT_TRUE(known(unit, t.list)) << ::testing::PrintToString(unit.bytes);
  }
}

// A real xterm keeps the band's scroll within left and right margins, so the panel beside the
// grid stays where it is: the screen at the eighth prompt, panel included, is the one a terminal
// without margins shows.
TEST_F(TerminalSequencesTest, WithinMarginsTheScreenIsTheSameAsWithout) {
  std::vector<std::string> rows;
  {
    auto reference = runToEighthPrompt({}, 110);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->transcript().find("\x1b[?69h"), std::string::npos);
    for (int row = 1; row <= 30; ++row) rows.push_back(reference->screen().rowText(row));
    finish(*reference);
  }
  auto tool = runToEighthPrompt(
      {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}, {"COLORTERM", ""}}, 110);
  ASSERT_TRUE(tool);
  EXPECT_NE(tool->transcript().find("\x1b[?69h\x1b[1;80s"), std::string::npos);
  ASSERT_EQ(tool->screen().rowText(28).substr(0, valuePrompts[7].size()), valuePrompts[7]);
  for (int row = 1; row <= 30; ++row) EXPECT_EQ(tool->screen().rowText(row), rows[row - 1]) << row;
  finish(*tool);
  EXPECT_FALSE(tool->screen().altScreen());
  EXPECT_NE(tool->transcript().find("\x1b[?69l"), std::string::npos) << "the margins cleared";
}

// A signal after the margins were set gives the terminal back without them, as the normal end
// does: the emergency way back learnt them when they were set.
TEST_F(TerminalSequencesTest, ASignalAfterTheMarginsWereSetClearsThem) {
  auto tool = runToEighthPrompt(
      {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}, {"COLORTERM", ""}}, 110);
  ASSERT_TRUE(tool);
  const std::size_t set = tool->transcript().find("\x1b[?69h\x1b[1;80s");
  ASSERT_NE(set, std::string::npos);
  ASSERT_EQ(::kill(tool->pid(), SIGTERM), 0);
  const int status = tool->waitExit();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  const std::string& sent = tool->transcript();
  const std::size_t cleared = sent.rfind("\x1b[?69l");
  ASSERT_NE(cleared, std::string::npos) << "the margins left set";
  EXPECT_GT(cleared, set);
  EXPECT_LT(cleared, sent.rfind("\x1b[?1049l")) << "cleared on the grid's screen";
  EXPECT_FALSE(tool->screen().altScreen());
}

}  // namespace
}  // namespace tindre::testing::e2e
