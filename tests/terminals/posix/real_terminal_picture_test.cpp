// The creature's picture in real terminals on a private X server (Xvfb): kitty (kitty graphics,
// software GL), xterm as a VT340 (sixel) and xterm as started by default (half-block cells). The
// screen is read back as pixels where the picture stands: each shade's colour is there before a
// bar step, the stepped one changes after it, and nothing of the picture is left once the picker
// has ended, by its keys or by a signal (the terminals are held open after the program ends), nor
// while it is stopped and its shell has the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "palette/colour_format.h"
#include "support/scratch_folder.h"
#include "support/test_processes.h"

namespace tindre::testing {
namespace {

using namespace std::chrono_literals;
using platform::Rgb;

// The sample record of creature 1 (examples/): normal 1 and shiny 1 colour the sprite's bodies.
constexpr RecordBytes sampleRecord{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};

// Where a picture stands, in half cells from the window's top left, to its right edge: in the
// picker at 80x24 right of the bars' numbers, rows 5 to 20; in the editor at 110x30 below the
// preview's swatches, rows 15 to 29. Nothing else of either is there.
struct PictureArea {
  int columns = 80, rows = 24;
  int left = 125, top = 9, bottom = 41;
};
constexpr PictureArea pickerArea{};
constexpr PictureArea editorArea{110, 30, 163, 29, 59};

bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A program in a session of its own, ended with everything it started.
class Spawned {
 public:
  Spawned(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          int keepFd = -1) {
    pid_ = fork();
    if (pid_ != 0) return;
    setsid();
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    for (int fd = 3; fd < 256; ++fd)
      if (fd != keepFd) close(fd);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ~Spawned() {
    if (pid_ > 0) endSession(pid_);
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

 private:
  pid_t pid_ = -1;
};

std::string output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// Polls until the check holds, at most the time given; whether it held.
bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(250ms);
  }
  return check();
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// The pixels of a part of the screen, row by row.
struct Pixels {
  int width = 0, height = 0;
  std::string rgb;
  // How many pixels are within `tolerance` of the colour in each channel.
  int near(Rgb colour, int tolerance = 6) const {
    int count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const auto close = [&](std::size_t k, std::uint8_t want) {
        return std::abs(static_cast<std::uint8_t>(rgb[i + k]) - want) <= tolerance;
      };
      if (close(0, colour.red) && close(1, colour.green) && close(2, colour.blue)) ++count;
    }
    return count;
  }
};

struct TerminalCase {
  std::string name;
  std::string program;
  // The terminal's command line up to the program it runs, given its window title and size.
  std::function<std::vector<std::string>(const std::string& title, int columns, int rows)> command;
};

std::ostream& operator<<(std::ostream& out, const TerminalCase& c) {
  return out << c.name;
}

class RealTerminalPicture : public ::testing::TestWithParam<TerminalCase> {
 protected:
  void SetUp() override {
    for (const std::string& program :
         std::vector<std::string>{"Xvfb", "xdotool", "import", GetParam().program})
      if (!onPath(program)) GTEST_SKIP() << program << " is not installed (make test installs it)";
    std::filesystem::copy_file(TINDRE_SAMPLE_ROM, scratch.path() / "sample.rom");
    int displayPipe[2];
    ASSERT_EQ(pipe(displayPipe), 0);
    // A display number of the server's own choosing, written to the pipe once it is ready.
    server.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(displayPipe[1]),
                                            "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                   std::vector<std::string>{}, displayPipe[1]);
    close(displayPipe[1]);
    std::string number;
    char c;
    while (read(displayPipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(displayPipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display = ":" + number;
  }

  std::string x(const std::string& command) {
    return output("DISPLAY=" + display + " " + command + " 2>/dev/null");
  }

  // The picker on the sample with its sprite, in the terminal, held open after it ends; under a
  // shell with job control where it is to be stopped (without one its stop is dropped, as a
  // process group without a shell to continue it is never stopped).
  void start(const std::string& title, bool underShell = false) {
    run(title, underShell ? std::vector<std::string>{"bash", "-c", "set -m; \"$0\" \"$@\"; sleep 60"}
                          : std::vector<std::string>{},
        {"--pick"}, pickerArea);
  }
  // The tool with these arguments, the sprite, the sample and creature 1, in a terminal of the
  // area's size; run by `wrapper` (a shell's command, the tool its $0) where one is given.
  void run(const std::string& title, const std::vector<std::string>& wrapper,
           const std::vector<std::string>& arguments, PictureArea shown) {
    area = shown;
    std::vector<std::string> command = GetParam().command(title, area.columns, area.rows);
    command.insert(command.end(), wrapper.begin(), wrapper.end());
    command.push_back(TINDRE_BINARY);
    command.insert(command.end(), arguments.begin(), arguments.end());
    for (const std::string& argument :
         std::vector<std::string>{"--sprite", TINDRE_SAMPLE_SPRITE,
                                  (scratch.path() / "sample.rom").string(), "1"})
      command.push_back(argument);
    terminal.emplace(command, std::vector<std::string>{"DISPLAY=" + display,
                                                       "LIBGL_ALWAYS_SOFTWARE=1", "NO_COLOR=",
                                                       "TMUX=", "TINDRE_ESC_MS=", "COLORTERM="});
    window = x("xdotool search --sync --name '^" + title + "$'");
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty()) << "no window " << title;
    x("xdotool windowfocus --sync " + window);
    readGeometry();
    ASSERT_GT(geometry.width, 0);
  }

  // Where the window is now. A terminal's window may appear before it has its size (xterm maps a
  // window of one cell first), so each look at the screen reads it again.
  void readGeometry() {
    std::istringstream shell(x("xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(shell, line);) {
      const auto value = [&](std::string_view key) { return std::stoi(line.substr(key.size())); };
      if (line.starts_with("X=")) geometry.x = value("X=");
      if (line.starts_with("Y=")) geometry.y = value("Y=");
      if (line.starts_with("WIDTH=")) geometry.width = value("WIDTH=");
      if (line.starts_with("HEIGHT=")) geometry.height = value("HEIGHT=");
    }
  }

  // The pixels of the picture's area, in the window as it is now.
  Pixels pictureBox() {
    readGeometry();
    return pictureBoxIn(geometry);
  }
  // The same area of a window where it stood.
  Pixels pictureBoxIn(const Geometry& where) {
    const int left = where.x + where.width * area.left / (2 * area.columns);
    const int top = where.y + where.height * area.top / (2 * area.rows);
    const int bottom = where.y + where.height * area.bottom / (2 * area.rows);
    Pixels pixels;
    pixels.width = where.x + where.width - left;
    pixels.height = bottom - top;
    const std::filesystem::path shot = scratch.path() / "box.rgb";
    x("import -window root -crop " + std::to_string(pixels.width) + "x" +
      std::to_string(pixels.height) + "+" + std::to_string(left) + "+" + std::to_string(top) +
      " -depth 8 rgb:" + shot.string());
    std::ifstream in(shot, std::ios::binary);
    pixels.rgb.assign(std::istreambuf_iterator<char>(in), {});
    return pixels;
  }

  // The picture's pixels once two looks in a row, a poll apart, are the same: what a terminal is
  // still drawing (an image arriving, a repaint of the area) is not counted midway. Nothing when
  // it has not settled within the wait.
  std::optional<Pixels> settledBox() {
    std::optional<Pixels> last;
    const bool settled = eventually([&] {
      Pixels now = pictureBox();
      const bool same = last && last->rgb == now.rgb;
      last = std::move(now);
      return same;
    });
    if (!settled) return std::nullopt;
    return last;
  }

  void key(const std::string& name) { x("xdotool key " + name); }

  // The tool's process, among those this test started (the terminal's command line names the same
  // file, so the program's own path decides).
  pid_t toolProcess() const {
    for (const pid_t pid : markedProcesses()) {
      const std::string commandLine = readProcFile("/proc/" + std::to_string(pid) + "/cmdline");
      if (commandLine.rfind(std::string(TINDRE_BINARY) + '\0', 0) == 0) return pid;
    }
    return -1;
  }

  ScratchFolder scratch;
  std::optional<Spawned> server;
  std::optional<Spawned> terminal;
  std::string display;
  std::string window;
  Geometry geometry;
  PictureArea area;
};

// Enough pixels of a colour that it is a body, not a stray edge.
constexpr int bodyPixels = 40;

TEST_P(RealTerminalPicture, EachLookInTheRecordsColoursStepsWithTheBarAndLeavesNothingAtTheEnd) {
  const auto colours = ColourFormat::coloursOf(sampleRecord);
  const Rgb normal = colours[0].rgb, shiny = colours[2].rgb;
  RecordBytes stepped = sampleRecord;
  stepped[0] = static_cast<std::uint8_t>(stepped[0] + 1);  // normal 1's red one up, as Right does
  const Rgb normalAfter = ColourFormat::coloursOf(stepped)[0].rgb;
  ASSERT_NE(normal, normalAfter);

  // Which look holds the new colour and how little is left of the old one. xterm's half-block
  // glyph reaches a pixel row into the cell above and below, which keeps its old colour until
  // that cell is drawn again: a trace, a tenth of the body at most.
  const auto shows = [&](Rgb now, Rgb gone) {
    return eventually([&] {
      const Pixels box = pictureBox();
      const int count = box.near(now, 3);
      return count > bodyPixels && box.near(gone, 3) * 10 < count;
    });
  };

  start("picture-" + GetParam().name);
  ASSERT_TRUE(eventually([&] {
    const Pixels box = pictureBox();
    return box.near(normal) > bodyPixels && box.near(shiny) > bodyPixels;
  })) << "before the step: normal " << pictureBox().near(normal) << ", shiny "
      << pictureBox().near(shiny);
  // A terminal whose answers came after the start's bound has them read with the first key, and
  // the picture drawn again the way they allow (cells become sixel): a step there and back, so
  // that the look counted before the step is in the form it keeps.
  key("Right");
  ASSERT_TRUE(shows(normalAfter, normal)) << "after the first step";
  key("Left");
  ASSERT_TRUE(shows(normal, normalAfter)) << "after the step back";
  const std::optional<Pixels> before = settledBox();
  ASSERT_TRUE(before) << "the picture kept changing before the step";
  const int shinyBefore = before->near(shiny);

  key("Right");
  ASSERT_TRUE(shows(normalAfter, normal))
      << "after the step: new " << pictureBox().near(normalAfter, 3) << ", old "
      << pictureBox().near(normal, 3);
  const std::optional<Pixels> after = settledBox();
  ASSERT_TRUE(after) << "the picture kept changing after the step";
  EXPECT_EQ(after->near(shiny), shinyBefore) << "the shiny look did not change";

  key("q");
  key("d");  // the change discarded
  EXPECT_TRUE(eventually([&] {
    const Pixels box = pictureBox();
    return box.near(normalAfter) == 0 && box.near(shiny) == 0;
  })) << "left on the shell's screen: " << pictureBox().near(normalAfter) << ", "
      << pictureBox().near(shiny);
}

TEST_P(RealTerminalPicture, ASignalThatEndsThePickerTakesThePictureAlong) {
  const Rgb shiny = ColourFormat::coloursOf(sampleRecord)[2].rgb;
  start("signal-" + GetParam().name);
  ASSERT_TRUE(eventually([&] { return pictureBox().near(shiny) > bodyPixels; }));
  const pid_t pid = toolProcess();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  EXPECT_TRUE(eventually([&] { return pictureBox().near(shiny) == 0; }))
      << pictureBox().near(shiny) << " pixels left";
}

TEST_P(RealTerminalPicture, AStopLeavesNoPictureOnTheShellsScreen) {
  const Rgb shiny = ColourFormat::coloursOf(sampleRecord)[2].rgb;
  start("stop-" + GetParam().name, true);
  ASSERT_TRUE(eventually([&] { return pictureBox().near(shiny) > bodyPixels; }));
  const pid_t pid = toolProcess();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTSTP);
  EXPECT_TRUE(eventually([&] { return pictureBox().near(shiny) == 0; }))
      << pictureBox().near(shiny) << " pixels left while stopped";
  kill(pid, SIGTERM);
  kill(pid, SIGCONT);
}

TEST_P(RealTerminalPicture, ATerminalTooSmallForThePickerShowsItsNoticeAndNoPicture) {
  const Rgb shiny = ColourFormat::coloursOf(sampleRecord)[2].rgb;
  start("small-" + GetParam().name);
  ASSERT_TRUE(eventually([&] { return pictureBox().near(shiny) > bodyPixels; }));
  // Half as high: the picker's notice alone, still on the alternate screen, and the picture's
  // upper half still within the window, where it stood.
  const Geometry shown = geometry;
  x("xdotool windowsize " + window + " " + std::to_string(shown.width) + " " +
    std::to_string(shown.height / 2));
  EXPECT_TRUE(eventually([&] { return pictureBoxIn(shown).near(shiny) == 0; }))
      << pictureBoxIn(shown).near(shiny) << " pixels left beside the notice";
}

TEST_P(RealTerminalPicture, TheEditorShowsTheLooksBesideTheGridInTheTypedColour) {
  const Rgb shiny = ColourFormat::coloursOf(sampleRecord)[2].rgb;
  RecordBytes typed = sampleRecord;
  typed[0] = 255;  // typed at the first value's prompt, not yet entered
  const Rgb normalTyped = ColourFormat::coloursOf(typed)[0].rgb;
  run("editor-" + GetParam().name, {}, {}, editorArea);
  ASSERT_TRUE(eventually([&] { return pictureBox().near(shiny) > bodyPixels; }))
      << pictureBox().near(shiny);
  EXPECT_EQ(pictureBox().near(normalTyped, 3), 0);
  key("space");  // on from the record's lines to the first value's prompt
  for (const char* digit : {"2", "5", "5"}) key(digit);
  EXPECT_TRUE(eventually([&] { return pictureBox().near(normalTyped, 3) > bodyPixels; }))
      << "live while typed: " << pictureBox().near(normalTyped, 3);
}

// A palette entry the user set before the run (one the cells in entries take) has that colour
// again after it, as the terminal itself tells when asked: the way out sets it back to what the
// terminal answered, not to the terminal's default. The step shows in the picture meanwhile.
TEST_P(RealTerminalPicture, APaletteEntryTheUserSetIsTheirsAgainAfterTheRun) {
  const auto colours = ColourFormat::coloursOf(sampleRecord);
  RecordBytes stepped = sampleRecord;
  stepped[0] = static_cast<std::uint8_t>(stepped[0] + 1);
  const Rgb normal = colours[0].rgb, normalAfter = ColourFormat::coloursOf(stepped)[0].rgb;
  const std::filesystem::path told = scratch.path() / "told";
  // Set before, asked after, the answer kept in a file (raw, so that it comes without a line).
  const std::string script =
      "printf '\\033]4;241;rgb:12/34/56\\033\\\\'; \"$0\" \"$@\"; stty raw -echo; "
      "printf '\\033]4;241;?\\033\\\\'; IFS= read -r -t 5 -d '\\' answer; "
      "printf '%s' \"$answer\" > " + told.string() + ".part; mv " + told.string() + ".part " +
      told.string() + "; sleep 60";
  run("entry-" + GetParam().name, {"bash", "-c", script}, {"--pick"}, pickerArea);
  ASSERT_TRUE(eventually([&] { return pictureBox().near(normal) > bodyPixels; }))
      << pictureBox().near(normal);
  key("Right");
  ASSERT_TRUE(eventually([&] { return pictureBox().near(normalAfter, 3) > bodyPixels; }))
      << pictureBox().near(normalAfter, 3);
  key("q");
  key("d");
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(told); })) << "no answer kept";
  std::ifstream in(told, std::ios::binary);
  const std::string answer(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(answer.find("4;241;rgb:1212/3434/5656"), std::string::npos) << answer.substr(1);
}

std::vector<std::string> xterm(const std::string& title, int columns, int rows, bool vt340) {
  std::vector<std::string> command{"xterm", "-hold", "-T", title, "-geometry",
                                   std::to_string(columns) + "x" + std::to_string(rows),
                                   "-fa", "DejaVu Sans Mono", "-fs", "11"};
  if (vt340) command.insert(command.begin() + 1, {"-ti", "vt340"});
  command.push_back("-e");
  return command;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RealTerminalPicture,
    ::testing::Values(
        TerminalCase{"kitty", "kitty",
                     [](const std::string& title, int columns, int rows) {
                       return std::vector<std::string>{
                           "kitty", "--hold", "--title", title, "-o", "remember_window_size=no",
                           "-o", "initial_window_width=" + std::to_string(columns) + "c",
                           "-o", "initial_window_height=" + std::to_string(rows) + "c",
                           "-o", "font_size=11"};
                     }},
        TerminalCase{"xterm_vt340", "xterm",
                     [](const std::string& title, int columns, int rows) {
                       return xterm(title, columns, rows, true);
                     }},
        TerminalCase{"xterm", "xterm",
                     [](const std::string& title, int columns, int rows) {
                       return xterm(title, columns, rows, false);
                     }}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tindre::testing
