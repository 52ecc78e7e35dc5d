// The colours beside the grid, as a user at a wide terminal sees them through a terminal emulator.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/posix/e2e_support.h"
#include "support/pty_runner.h"

namespace {

namespace fs = std::filesystem;
using tindre::platform::Rgb;
using tindre::testing::PtyOptions;
using tindre::testing::PtyProcess;
using tindre::testing::VtermScreen;

constexpr Rgb black{0, 0, 0};
constexpr int wide = 110;
constexpr std::streamoff recordOffset = 44357;  // creature 1
// Creature 1 of the sample image: 0x10BB, 0x2A31, 0x7CD3, 0x3831.
constexpr std::array<unsigned char, 8> record{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};

// Where colour c stands beside the grid: its label row (its value row is the next), the swatch's
// columns and the texts' first column.
constexpr int labelRow(int colour) {
  return 3 + 3 * colour;
}
constexpr int swatchFirst = 82;
constexpr int swatchLast = 85;
constexpr int textColumn = 87;

struct Expected {
  int colour;
  Rgb rgb;
  std::string label;  // the name and any mark
  std::string value;  // "#RRGGBB 0xVVVV"
};

std::string describe(Rgb c) {
  std::ostringstream text;
  text << '(' << int{c.red} << ',' << int{c.green} << ',' << int{c.blue} << ')';
  return text.str();
}

// The screen's text from a column on, trailing blanks trimmed.
std::string textFrom(const VtermScreen& screen, int row, int column) {
  const std::string whole = screen.rowText(row);
  return whole.size() > static_cast<std::size_t>(column - 1) ? whole.substr(column - 1) : "";
}

// The grid's own columns of a row, trailing blanks trimmed.
std::string gridText(const VtermScreen& screen, int row) {
  std::string text = screen.rowText(row).substr(0, 80);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool swatchShows(const VtermScreen& screen, const Expected& e) {
  const int row = labelRow(e.colour);
  for (const int r : {row, row + 1})
    for (int column = swatchFirst; column <= swatchLast; ++column)
      if (screen.backgroundAt(r, column) != e.rgb) return false;
  return textFrom(screen, row, textColumn) == e.label &&
         textFrom(screen, row + 1, textColumn) == e.value;
}

std::string panelDump(const VtermScreen& screen) {
  std::string dump;
  for (int row = 1; row <= 14; ++row) {
    dump += std::to_string(row) + ": '" + textFrom(screen, row, 81) + "' swatch " +
            describe(screen.backgroundAt(row, swatchFirst)) + "\n";
  }
  return dump;
}

// Every cell of the grid's 80 columns as the user sees it: glyph and both colours.
std::vector<std::string> gridCells(const VtermScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 30; ++row) {
    std::string cells;
    for (int column = 1; column <= 80; ++column) {
      cells += std::to_string(screen.glyphAt(row, column)) +
               describe(screen.foregroundAt(row, column)) +
               describe(screen.backgroundAt(row, column)) + " ";
    }
    rows.push_back(cells);
  }
  // A hidden cursor is left wherever the last cell sent put it.
  rows.push_back(!screen.cursorVisible() ? "no cursor"
                                         : "cursor " + std::to_string(screen.cursorRow()) + "," +
                                               std::to_string(screen.cursorColumn()));
  return rows;
}

// The typed line as the grid echoes it: row and text.
struct Echo {
  int row = 0;
  std::string text;
};

// The image in the scratch folder every run of the tool gets.
class PreviewRunTest : public tindre::testing::e2e::ToolRunTest {
 protected:
  void SetUp() override {
    ToolRunTest::SetUp();
    if (HasFatalFailure()) return;
    dir = work;
    writeImage();
  }

  // A 50000-byte image of zeros but creature 1's record.
  void writeImage() {
    std::vector<char> image(50000, 0);
    for (int k = 0; k < 8; ++k) image[recordOffset + k] = static_cast<char>(record[k]);
    std::ofstream(dir / "image.rom", std::ios::binary).write(image.data(), image.size());
  }

  std::unique_ptr<PtyProcess> start(int columns, std::vector<std::string> options = {}) {
    PtyOptions pty;
    pty.workingDirectory = dir;
    pty.columns = columns;
    std::vector<std::string> argv{TINDRE_BINARY, "-q"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"image.rom", "1"});
    return std::make_unique<PtyProcess>(argv, pty);
  }

  std::vector<unsigned char> image() {
    std::ifstream in(dir / "image.rom", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Sends the bytes, then waits until each swatch shows what is expected of it. With an echo, the
  // line must stand whole on the grid too: the panel is sent in the same frame, after the grid,
  // so what it shows then is for the whole line and not for a part typed on the way.
  static void sendAndExpect(PtyProcess& tool, const std::string& bytes,
                            const std::vector<Expected>& expected, const Echo& echo = {}) {
    tool.send(bytes);
    const bool shown = tool.waitFor([&](const VtermScreen& s) {
      if (echo.row != 0 && gridText(s, echo.row) != echo.text) return false;
      for (const Expected& e : expected)
        if (!swatchShows(s, e)) return false;
      return true;
    });
    ASSERT_TRUE(shown) << "after '" << bytes << "' beside the grid:\n" << panelDump(tool.screen());
  }

  static void sendAndWaitRow(PtyProcess& tool, const std::string& bytes, int row,
                             const std::string& text) {
    tool.send(bytes);
    ASSERT_TRUE(tool.waitFor([&](const VtermScreen& s) { return gridText(s, row) == text; }))
        << "row " << row << " shows '" << tool.screen().rowText(row) << "'";
  }

  fs::path dir;
};

const Expected normal1{0, {0xDE, 0x29, 0x21}, "normal 1", "#DE2921 0x10BB"};
const Expected normal2{1, {0x8C, 0x8C, 0x52}, "normal 2", "#8C8C52 0x2A31"};
const Expected shiny1{2, {0x9C, 0x31, 0xFF}, "shiny 1", "#9C31FF 0x7CD3"};
const Expected shiny2{3, {0x8C, 0x08, 0x73}, "shiny 2", "#8C0873 0x3831"};

TEST_F(PreviewRunTest, TheSwatchesFollowTheRecordTheWritesAndTheTypedValue) {
  auto tool = start(wide);
  ASSERT_TRUE(tool->waitForText("normal"));
  sendAndExpect(*tool, "", {normal1, normal2, shiny1, shiny2});
  const VtermScreen& screen = tool->screen();
  EXPECT_EQ(screen.rowText(4), "BB 10 31 2A" + std::string(75, ' ') + "#DE2921 0x10BB");
  for (const int column : {81, 86, 105, 110}) EXPECT_EQ(screen.backgroundAt(3, column), black);

  sendAndWaitRow(*tool, " ", 7, "Please type in the number in decimal -( color 1 part1)");
  // 255 as byte 0 makes 0x10FF; the other colours are not touched.
  const Expected typed255{0, {0xFF, 0x39, 0x21}, "normal 1 typed", "#FF3921 0x10FF"};
  sendAndExpect(*tool, "255", {typed255, normal2, shiny1, shiny2}, {8, "255"});
  // A line that would be refused shows the colour as written, marked.
  const Expected unchanged1{0, normal1.rgb, "normal 1 unchanged", normal1.value};
  sendAndExpect(*tool, "x", {unchanged1, normal2}, {8, "255x"});
  sendAndExpect(*tool, "\x7f", {typed255}, {8, "255"});
  // Esc empties the line: nothing typed, nothing marked. Esc goes alone, or it starts a sequence.
  const Expected typed254{0, {0xF7, 0x39, 0x21}, "normal 1 typed", "#F73921 0x10FE"};
  for (const auto& [line, expected] : std::vector<std::pair<std::string, Expected>>{
           {"&HFE", typed254},     // hexadecimal, as the prompt reads it
           {"254.5", typed254},    // a half goes to the even neighbour
           {"255.5", unchanged1},  // 256: the editor would end with an error
           {"-1", unchanged1},     // below 0
           {"40000", unchanged1},  // no 16-bit integer
           {"1,2", unchanged1},    // two items: asked again
       }) {
    sendAndExpect(*tool, "\x1b", {normal1}, {8, ""});
    sendAndExpect(*tool, line, {expected}, {8, line});
  }
  sendAndExpect(*tool, "\x1b", {normal1});

  // Written: the swatch shows the file's new colour, unmarked.
  sendAndExpect(*tool, "255\r", {{0, typed255.rgb, "normal 1", typed255.value}});
  EXPECT_EQ(screen.rowText(10).substr(0, 5), "done.");
  EXPECT_EQ(image()[recordOffset], 0xFF);

  // Prompt 1 changes byte 1, the high byte of the same colour.
  sendAndWaitRow(*tool, " ", 11, "Please type in the number in decimal- (color1 part2)");
  sendAndExpect(*tool, "300", {{0, typed255.rgb, "normal 1 unchanged", typed255.value}},
                {12, "300"});
  sendAndExpect(*tool, "\x1b", {{0, typed255.rgb, "normal 1", typed255.value}});
  const Expected written1{0, {0xFF, 0x39, 0x00}, "normal 1", "#FF3900 0x00FF"};
  sendAndExpect(*tool, "0", {{0, written1.rgb, "normal 1 typed", written1.value}}, {12, "0"});
  sendAndExpect(*tool, "\r", {written1});

  // The rest, through the band's scrolling from value 5 on: the panel keeps its place.
  const std::array<std::string, 8> values{"", "", "0", "0", "31", "0", "0", "124"};
  for (int k = 2; k < 8; ++k) {
    ASSERT_TRUE(tool->waitFor([&](const VtermScreen& s) {
      return s.rowText(k - 1 < 5 ? 10 + 4 * (k - 1) : 28).starts_with("done.");
    })) << "value "
        << k - 1;
    tool->send(" ");
    const int promptRow = k < 5 ? 7 + 4 * k : k == 5 ? 27 : 28;
    ASSERT_TRUE(tool->waitFor([&](const VtermScreen& s) {
      return s.rowText(promptRow).find("part") != std::string::npos;
    }));
    tool->send(values[k] + "\r");
  }
  sendAndExpect(*tool, "",
                {written1,
                 {1, black, "normal 2", "#000000 0x0000"},
                 {2, {0xFF, 0, 0}, "shiny 1", "#FF0000 0x001F"},
                 {3, {0, 0, 0xFF}, "shiny 2", "#0000FF 0x7C00"}});
  for (const int row : {1, 2, 5, 8, 11, 14, 20, 28, 29, 30})
    EXPECT_EQ(textFrom(screen, row, 81), "") << "row " << row;
  const auto bytes = image();
  const std::array<unsigned char, 8> now{0xFF, 0x00, 0x00, 0x00, 31, 0x00, 0x00, 124};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(bytes[recordOffset + k], now[k]) << "byte " << k;
}

// The grid's 80 columns are the same, cell for cell, with the panel beside them or without.
TEST_F(PreviewRunTest, TheGridIsTheSameBesideThePanel) {
  struct Step {
    std::string bytes;
    int row;
    std::string text;
  };
  std::vector<Step> steps{
      {"", 6, "D3 7C 31 38"},  {" ", 7, "Please type in the number in decimal -( color 1 part1)"},
      {"25", 8, "25"},         {"x", 8, "25x"},
      {"\x7f\r", 10, "done."},
  };
  for (int k = 1; k < 8; ++k) {
    steps.push_back({" ", k < 5 ? 7 + 4 * k : k == 5 ? 27 : 28, ""});
    steps.push_back({std::to_string(k) + "\r", k < 5 ? 10 + 4 * k : 28, "done."});
  }
  std::vector<std::vector<std::string>> seen[2];
  for (int run = 0; run < 2; ++run) {
    writeImage();  // the same record for both runs
    auto tool = start(run == 0 ? 80 : wide);
    for (const Step& step : steps) {
      tool->send(step.bytes);
      ASSERT_TRUE(tool->waitFor([&](const VtermScreen& s) {
        const std::string text = gridText(s, step.row);
        return step.text.empty() ? text.find("part") != std::string::npos : text == step.text;
      })) << "run "
          << run << " at '" << step.bytes << "'";
      seen[run].push_back(gridCells(tool->screen()));
    }
  }
  ASSERT_EQ(seen[0].size(), seen[1].size());
  for (std::size_t i = 0; i < seen[0].size(); ++i)
    for (std::size_t row = 0; row < seen[0][i].size(); ++row)
      EXPECT_EQ(seen[0][i][row], seen[1][i][row]) << "step " << i << ", row " << row + 1;
}

TEST_F(PreviewRunTest, NothingBesideTheGridWhenTooNarrowOrTurnedOff) {
  const struct {
    int columns;
    std::vector<std::string> options;
    bool shown;
  } cases[] = {
      {103, {}, false},
      {104, {}, true},
      {wide, {"--no-preview"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << " columns" << (c.shown ? "" : ", none"));
    auto tool = start(c.columns, c.options);
    ASSERT_TRUE(
        tool->waitFor([](const VtermScreen& s) { return gridText(s, 6) == "D3 7C 31 38"; }));
    if (c.shown) {
      sendAndExpect(*tool, "", {normal1, normal2, shiny1, shiny2});
      // The longest label reaches the panel's last column.
      sendAndWaitRow(*tool, " ", 7, "Please type in the number in decimal -( color 1 part1)");
      sendAndExpect(*tool, "x", {{0, normal1.rgb, "normal 1 unchanged", normal1.value}});
      continue;
    }
    // Typing goes on as ever; nothing appears beside the grid.
    sendAndWaitRow(*tool, " ", 7, "Please type in the number in decimal -( color 1 part1)");
    sendAndWaitRow(*tool, "12", 8, "12");
    for (int row = 1; row <= 30; ++row) {
      EXPECT_EQ(textFrom(tool->screen(), row, 81), "") << "row " << row;
      EXPECT_EQ(tool->screen().backgroundAt(row, swatchFirst), black) << "row " << row;
    }
  }
}

TEST_F(PreviewRunTest, ThePanelGoesWithANarrowerTerminalAndComesBack) {
  auto tool = start(wide);
  ASSERT_TRUE(tool->waitForText("normal"));
  sendAndExpect(*tool, "", {normal1, normal2, shiny1, shiny2});
  tool->resize(30, 90);
  ASSERT_TRUE(tool->waitFor([](const VtermScreen& s) { return s.rowText(4) == "BB 10 31 2A"; }))
      << tool->screen().rowText(4);
  EXPECT_EQ(tool->screen().backgroundAt(4, swatchFirst), black);
  EXPECT_EQ(tool->screen().rowText(6), "D3 7C 31 38");
  tool->resize(30, wide);
  sendAndExpect(*tool, "", {normal1, normal2, shiny1, shiny2});
  EXPECT_EQ(tool->screen().rowText(3).substr(0, 6), "normal");
}

}  // namespace
