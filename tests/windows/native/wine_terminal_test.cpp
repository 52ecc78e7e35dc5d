// The Windows build in wine's console on a pseudo-terminal, typed at as a user would. Wine's
// console passes the program's escape sequences through but counts their bytes as text, so its
// picture is not what a VT terminal shows: the run is read from the bytes that came out and from
// the file the values went to, not from a terminal emulator's screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_runner.h"

namespace {

namespace fs = std::filesystem;
using tindre::testing::PtyOptions;
using tindre::testing::PtyProcess;
using tindre::testing::VtermScreen;

constexpr std::streamoff firstRecord = 44357;           // creature 1
constexpr auto firstStart = std::chrono::seconds(120);  // a new wine prefix starts slowly
constexpr auto step = std::chrono::seconds(30);

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

class WineTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* exe = std::getenv("TINDRE_WINDOWS_EXE");
    const char* wine = std::getenv("WINE");
    ASSERT_TRUE(exe && wine) << "run by make test-windows, which names the .exe and wine";
    exe_ = exe;
    wine_ = wine;
    std::string pattern = (fs::temp_directory_path() / "tindre-wine-pty-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::vector<char> image(50000, 0);
    std::ofstream(dir_ / "image.rom", std::ios::binary).write(image.data(), image.size());
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::vector<unsigned char> record() {
    std::ifstream in(dir_ / "image.rom", std::ios::binary);
    in.seekg(firstRecord);
    std::vector<unsigned char> bytes(8);
    in.read(reinterpret_cast<char*>(bytes.data()), 8);
    return bytes;
  }
  // Types bytes and waits until the output holds one more of part than before.
  static bool sendAndWaitFor(PtyProcess& tool, const std::string& bytes, const std::string& part) {
    const std::size_t before = countOf(tool.transcript(), part);
    tool.send(bytes);
    return tool.waitFor(
        [&](const VtermScreen&) { return countOf(tool.transcript(), part) > before; }, step);
  }

  std::string exe_;
  std::string wine_;
  fs::path dir_;
};

TEST_F(WineTerminalTest, AWholeSessionDrawsTheGridWritesEachValueAndGivesTheConsoleBack) {
  PtyOptions options;
  options.workingDirectory = dir_;
  PtyProcess tool({wine_, exe_}, options);
  ASSERT_TRUE(tool.waitFor(
      [&](const VtermScreen&) { return tool.transcript().find("name?:") != std::string::npos; },
      firstStart));
  const std::string& out = tool.transcript();
  EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos) << "the alternate screen";
  EXPECT_NE(out.find("\x1b[48;2;0;0;0m"), std::string::npos) << "colour 0 in 24-bit colour";
  EXPECT_NE(out.find("\x1b[38;2;255;255;255m"), std::string::npos) << "the title in white";
  EXPECT_NE(out.find("\x1b[1;29r"), std::string::npos) << "the scroll band";

  // Wine's console takes the terminal out of line mode on its own time; typed before, Enter would
  // arrive as a line feed.
  // A change of the terminal's settings sends no output to wake a wait: it is looked at again
  // every tenth of a second meanwhile.
  const auto lineMode = [&] { return (tool.termiosNow().c_lflag & ICANON) != 0; };
  const auto deadline = std::chrono::steady_clock::now() + step;
  while (lineMode() && std::chrono::steady_clock::now() < deadline)
    tool.waitFor([&](const VtermScreen&) { return !lineMode(); }, std::chrono::milliseconds(100));
  ASSERT_FALSE(lineMode()) << "wine's console never took the terminal";
  ASSERT_TRUE(sendAndWaitFor(tool, "image.rom\r", "tind:"));
  ASSERT_TRUE(sendAndWaitFor(tool, "1\r", "shiny"));
  EXPECT_NE(out.find("\x1b[38;2;85;85;255mnormal"), std::string::npos) << "in light blue";
  for (unsigned char k = 1; k <= 8; ++k) {
    ASSERT_TRUE(sendAndWaitFor(tool, " ", "Please")) << "prompt " << int(k);
    tool.send(std::to_string(k) + "\r");
    // Each value is written as soon as its line is entered.
    ASSERT_TRUE(tool.waitFor([&](const VtermScreen&) { return record()[k - 1] == k; }, step))
        << "value " << int(k);
  }
  tool.send(" ");
  const int status = tool.waitExit(step);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(record(), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The grid is left the way the POSIX build leaves it: the main screen back, its modes undone.
  const std::size_t back = out.rfind("\x1b[?1049l");
  ASSERT_NE(back, std::string::npos) << "the main screen again";
  EXPECT_GT(back, out.rfind("\x1b[?1049h"));
  EXPECT_NE(out.find("\x1b[?2004l", back), std::string::npos) << "bracketed paste off";
}

// The picker in wine's console: drawn through the same encoder, the cursor key a user types
// reaches it as a key event, w writes the record, q leaves, and the console is given back.
TEST_F(WineTerminalTest, ThePickerMovesABarWritesTheRecordAndGivesTheConsoleBack) {
  PtyOptions options;
  options.workingDirectory = dir_;
  PtyProcess tool({wine_, exe_, "--pick", "image.rom", "1"}, options);
  ASSERT_TRUE(tool.waitFor(
      [&](const VtermScreen&) {
        // Wine's console wraps the bytes at its own width, so only short words stand whole.
        return tool.transcript().find("--pick") != std::string::npos;
      },
      firstStart));
  const std::string& out = tool.transcript();
  EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos) << "the alternate screen";
  const auto lineMode = [&] { return (tool.termiosNow().c_lflag & ICANON) != 0; };
  const auto deadline = std::chrono::steady_clock::now() + step;
  while (lineMode() && std::chrono::steady_clock::now() < deadline)
    tool.waitFor([&](const VtermScreen&) { return !lineMode(); }, std::chrono::milliseconds(100));
  ASSERT_FALSE(lineMode()) << "wine's console never took the terminal";
  EXPECT_NE(out.find("#000000"), std::string::npos) << "normal 1's colour";
  EXPECT_EQ(out.find("\x1b[c"), std::string::npos) << "without --sprite the console is not asked";
  // Normal 1's red from 0 to 1, then written: byte 0 of the record becomes 1.
  tool.send("\x1b[Cw");
  ASSERT_TRUE(tool.waitFor([&](const VtermScreen&) { return record()[0] == 1; }, step));
  tool.send("q");
  const int status = tool.waitExit(step);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(record(), (std::vector<unsigned char>{1, 0, 0, 0, 0, 0, 0, 0}));
  const std::size_t back = out.rfind("\x1b[?1049l");
  ASSERT_NE(back, std::string::npos) << "the main screen again";
  EXPECT_GT(back, out.rfind("\x1b[?1049h"));
}

// With --sprite the console is asked how it draws pictures, as a POSIX terminal is: wine's console
// passes the queries to the terminal behind it and the terminal's answer back as input. This
// terminal (libvterm) shows no pixels, tells no palette entry and answers the attributes without
// 4, as the classic console does; the answer of one that shows sixel (4 among the attributes, as
// Windows Terminal's) or tells its entries is typed by the test the moment the queries come, with
// the terminal's own held back, and so is nothing at all. A Right and a w typed in the wait,
// before the answer, are keys all the same.
TEST_F(WineTerminalTest, WithASpriteTheConsoleIsAskedAndDrawsThePictureTheWayItAnswers) {
  enum class Drawn { Sixel, Cells, CellsInEntries };
  struct AskCase {
    const char* what;
    bool holdsAnswers;
    std::string answer;
    Drawn drawn;
    bool late = false;  // typed once the picture stands as cells, past the bound
  };
  std::string entriesTold;
  for (int entry = 240; entry < 256; ++entry)
    entriesTold += "\x1b]4;" + std::to_string(entry) + ";rgb:1212/3434/5656\x1b\\";
  const AskCase cases[] = {
      {"a terminal that shows sixel", true, "\x1b[?62;4c", Drawn::Sixel},
      {"a terminal without sixel", false, "", Drawn::Cells},
      {"a terminal that answers nothing", true, "", Drawn::Cells},
      {"a terminal that tells its palette entries", true, entriesTold + "\x1b[?62c",
       Drawn::CellsInEntries},
      {"a terminal that tells them after the bound", true, entriesTold + "\x1b[?62c",
       Drawn::CellsInEntries, true},
      {"a terminal that shows sixel, told after the bound", true, "\x1b[?62;4c", Drawn::Sixel,
       true},
  };
  fs::copy_file(TINDRE_SAMPLE_SPRITE, dir_ / "sprite.png");
  for (const AskCase& c : cases) {
    std::vector<char> image(50000, 0);
    std::ofstream(dir_ / "image.rom", std::ios::binary).write(image.data(), image.size());
    PtyOptions options;
    options.workingDirectory = dir_;
    options.rows = 40;
    options.columns = 140;
    options.holdsAnswers = c.holdsAnswers;
    // The half blocks reach the terminal in the locale's character set.
    options.environment.emplace_back("LC_ALL", "C.UTF-8");
    PtyProcess tool({wine_, exe_, "--pick", "--sprite", "sprite.png", "image.rom", "1"}, options);
    const std::string& out = tool.transcript();
    ASSERT_TRUE(tool.waitFor(
        [&](const VtermScreen&) { return out.find("\x1b[c") != std::string::npos; }, firstStart))
        << c.what << ": the device attributes were not asked for";
    tool.send("\x1b[Cw" + (c.late ? "" : c.answer));
    const std::size_t asked = out.find("\x1b[c");
    const std::size_t graphics = out.find("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\");
    EXPECT_LT(graphics, asked) << c.what << ": the kitty query, before the attributes";
    EXPECT_LT(out.find("\x1b]4;240;?;241;?;"), asked) << c.what << ": the entries' query too";
    const std::string halfBlock = "\xe2\x96\x80";
    const std::string drawn = c.drawn == Drawn::Sixel ? "\x1bP" : halfBlock;
    // Told late, the picture stands as cells until the answer comes.
    EXPECT_TRUE(tool.waitFor(
        [&](const VtermScreen&) {
          return out.find(c.late ? halfBlock : drawn, asked) != std::string::npos;
        },
        step))
        << c.what << ": the picture was not drawn the way the answer allows";
    if (c.drawn != Drawn::Sixel || c.late) {
      EXPECT_EQ(out.find("\x1bP"), std::string::npos) << c.what << ": no sixel";
    }
    EXPECT_TRUE(tool.waitFor([&](const VtermScreen&) { return record()[0] == 1; }, step))
        << c.what << ": the keys typed in the wait were lost";
    // Wine's console breaks its lines where its width ends, escape sequences counted as text.
    const auto unbroken = [&] { return std::regex_replace(out, std::regex("\r\r\n"), ""); };
    if (c.late && c.drawn == Drawn::Sixel) {
      const std::size_t told = out.size();
      tool.send(c.answer);
      EXPECT_TRUE(tool.waitFor(
          [&](const VtermScreen&) { return out.find("\x1bP", told) != std::string::npos; }, step))
          << c.what << ": the picture was not drawn as sixel once told";
    } else if (c.late) {
      tool.send(c.answer);
      EXPECT_TRUE(tool.waitFor(
          [&](const VtermScreen&) {
            return unbroken().find("\x1b]4;240;rgb:") != std::string::npos;
          },
          step))
          << c.what << ": the entries were not taken";
    }
    tool.send("q");
    const int status = tool.waitExit(step);
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
    EXPECT_EQ(record(), (std::vector<unsigned char>{1, 0, 0, 0, 0, 0, 0, 0})) << c.what;
    const std::string shown = unbroken();
    const std::size_t putBack = shown.find("\x1b]4;240;rgb:12/34/56\x1b\\");
    if (c.drawn == Drawn::CellsInEntries) {
      const std::size_t set = shown.find("\x1b]4;240;rgb:", shown.find("\x1b[c"));
      EXPECT_LT(set, putBack) << c.what << ": the entry set for the picture";
      EXPECT_NE(putBack, std::string::npos) << c.what << ": the entry's told colour put back";
    } else {
      EXPECT_EQ(shown.find("\x1b]4;240;rgb:"), std::string::npos) << c.what << ": no entry set";
    }
  }
}

// The editor with --sprite is asked as the picker is: its preview beside the grid shows the looks
// as sixel where the terminal says 4, and the session goes on as ever.
TEST_F(WineTerminalTest, TheEditorWithASpriteShowsTheLooksAsSixelWhereTheTerminalSaysSo) {
  fs::copy_file(TINDRE_SAMPLE_SPRITE, dir_ / "sprite.png");
  PtyOptions options;
  options.workingDirectory = dir_;
  options.rows = 40;
  options.columns = 140;
  options.holdsAnswers = true;
  PtyProcess tool({wine_, exe_, "--sprite", "sprite.png", "image.rom", "1"}, options);
  const std::string& out = tool.transcript();
  ASSERT_TRUE(tool.waitFor(
      [&](const VtermScreen&) { return out.find("\x1b[c") != std::string::npos; }, firstStart));
  const std::size_t asked = out.find("\x1b[c");
  tool.send("\x1b[?62;4c");
  EXPECT_TRUE(tool.waitFor(
      [&](const VtermScreen&) { return out.find("\x1bP", asked) != std::string::npos; }, step))
      << "the looks were not drawn as sixel";
  // Enter once wine's console has taken the terminal, which would give a line feed before.
  const auto lineMode = [&] { return (tool.termiosNow().c_lflag & ICANON) != 0; };
  const auto deadline = std::chrono::steady_clock::now() + step;
  while (lineMode() && std::chrono::steady_clock::now() < deadline)
    tool.waitFor([&](const VtermScreen&) { return !lineMode(); }, std::chrono::milliseconds(100));
  ASSERT_FALSE(lineMode()) << "wine's console never took the terminal";
  ASSERT_TRUE(sendAndWaitFor(tool, " ", "Please"));
  const std::size_t beforeValue = out.size();
  tool.send("7\r");
  EXPECT_TRUE(tool.waitFor([&](const VtermScreen&) { return record()[0] == 7; }, step))
      << "the first value was not written";
  EXPECT_NE(out.find("\x1bP", beforeValue), std::string::npos) << "the looks in the new colour";
  tool.send("\x03");
  // The key wait drops what was typed before it begins: a key is typed until one ends it.
  int status = -1;
  const auto giveUp = std::chrono::steady_clock::now() + step;
  while (status == -1 && std::chrono::steady_clock::now() < giveUp) {
    tool.send(" ");
    status = tool.waitExit(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(record(), (std::vector<unsigned char>{7, 0, 0, 0, 0, 0, 0, 0}));
}

// Going to the next creature and back reads creature 1's record a second time through the handle
// that holds its lock: a console user's Right and w then change creature 1, not creature 2.
TEST_F(WineTerminalTest, ThePickerGoingBackToACreatureWritesThatCreature) {
  PtyOptions options;
  options.workingDirectory = dir_;
  PtyProcess tool({wine_, exe_, "--pick", "image.rom", "1"}, options);
  ASSERT_TRUE(tool.waitFor(
      [&](const VtermScreen&) { return tool.transcript().find("0xAD45") != std::string::npos; },
      firstStart));
  const auto lineMode = [&] { return (tool.termiosNow().c_lflag & ICANON) != 0; };
  const auto deadline = std::chrono::steady_clock::now() + step;
  while (lineMode() && std::chrono::steady_clock::now() < deadline)
    tool.waitFor([&](const VtermScreen&) { return !lineMode(); }, std::chrono::milliseconds(100));
  ASSERT_FALSE(lineMode()) << "wine's console never took the terminal";
  // Only the cells that change are sent (the offset's last digit, say), so each key is known to
  // have been taken when more output follows it.
  const auto drawnAfter = [&](const std::string& keys) {
    const std::size_t before = tool.transcript().size();
    tool.send(keys);
    return tool.waitFor([&](const VtermScreen&) { return tool.transcript().size() > before; },
                        step);
  };
  ASSERT_TRUE(drawnAfter("n")) << "creature 2";
  ASSERT_TRUE(drawnAfter("p")) << "creature 1 again";
  tool.send("\x1b[Cw");
  ASSERT_TRUE(tool.waitFor([&](const VtermScreen&) { return record()[0] == 1; }, step))
      << "creature 1 was not written";
  tool.send("q");
  const int status = tool.waitExit(step);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(record(), (std::vector<unsigned char>{1, 0, 0, 0, 0, 0, 0, 0}));
}

// The shared session table's console rows (sessions.table: the picker needs a terminal), each run
// on a pseudo-terminal of its own through the POSIX build and through the .exe in wine's console,
// the keys typed one word at a time, each once the picture answered the one before. The summary,
// the exit status and every file left in the folder are compared, as the table's header says.
struct ConsoleRow {
  std::string what;
  std::vector<std::string> environment, arguments, keys;
  std::string known;  // why the builds still differ here, when they do
};

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Words split at blanks, a '...' part kept whole: the table's rule.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, started = false;
  for (const char c : text) {
    if (quoted) {
      if (c == '\'') quoted = false;
      else word += c;
    } else if (c == '\'') {
      quoted = started = true;
    } else if (c == ' ') {
      if (started) words.push_back(word);
      word.clear();
      started = false;
    } else {
      word += c;
      started = true;
    }
  }
  if (started) words.push_back(word);
  return words;
}

// The printf escapes the table uses: \r, \n, \t, \\ and \xHH.
std::string unescaped(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
    } else if (next == 'r' || next == 'n' || next == 't') {
      bytes += next == 'r' ? '\r' : next == 'n' ? '\n' : '\t';
      ++i;
    } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      bytes += text[++i];
    }
  }
  return bytes;
}

std::vector<ConsoleRow> consoleRows(const fs::path& table) {
  std::ifstream in(table);
  std::vector<ConsoleRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '|');) fields.push_back(trimmed(field));
    if (fields.size() < 5 || fields[4] != "console") continue;
    ConsoleRow row{fields[0], wordsOf(fields[1]), {}, {}, fields.size() > 5 ? fields[5] : ""};
    for (const std::string& word : wordsOf(fields[2])) row.arguments.push_back(unescaped(word));
    for (const std::string& word : wordsOf(fields[3])) row.keys.push_back(unescaped(word));
    rows.push_back(row);
  }
  return rows;
}

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Ended {
  int status = -1;
  std::string summary;
  std::map<std::string, std::string> files;  // each file left, by its path in the folder
};

class ConsoleSessionTest : public WineTerminalTest {
 protected:
  // The session in its own fresh folder; program is the tool's own command (wine and the .exe).
  Ended run(const ConsoleRow& row, const std::vector<std::string>& program, const std::string& side) {
    const fs::path folder = dir_ / side, summary = dir_ / (side + ".summary");
    const std::string fill = "bash '" TINDRE_SOURCE_DIR "/tests/windows/session_folder.sh' '" +
                             folder.string() + "' '" TINDRE_SAMPLE_ROM "' '" TINDRE_SAMPLE_SPRITE "'";
    EXPECT_EQ(std::system(fill.c_str()), 0);
    // Standard error goes to a file, so that the summary is read as written.
    std::vector<std::string> argv{"/bin/sh", "-c", "f=$1; shift; exec \"$@\" 2>\"$f\"", "sh",
                                  summary.string()};
    argv.insert(argv.end(), program.begin(), program.end());
    argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
    PtyOptions options;
    options.workingDirectory = folder;
    // Wine reads the arguments in the locale's character set: UTF-8, as the POSIX build's names are.
    options.environment.emplace_back("LC_ALL", "C.UTF-8");
    for (const std::string& setting : row.environment) {
      const auto equals = setting.find('=');
      options.environment.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
    }
    PtyProcess tool(argv, options);
    Ended ended;
    const auto shown = [&] {
      return tool.transcript().find("--pick") != std::string::npos &&
             (tool.termiosNow().c_lflag & ICANON) == 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + firstStart;
    while (!shown() && std::chrono::steady_clock::now() < deadline)
      tool.waitFor([&](const VtermScreen&) { return shown(); }, std::chrono::milliseconds(100));
    EXPECT_TRUE(shown()) << side << ": the picker never came up";
    for (std::size_t k = 0; k + 1 < row.keys.size(); ++k) {
      const std::size_t before = tool.transcript().size();
      tool.send(row.keys[k]);
      EXPECT_TRUE(tool.waitFor(
          [&](const VtermScreen&) { return tool.transcript().size() > before; }, step))
          << side << ": nothing drawn after key " << k + 1;
    }
    if (!row.keys.empty()) tool.send(row.keys.back());
    ended.status = tool.waitExit(step);
    ended.summary = contentOf(summary);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file())
        ended.files[fs::relative(entry.path(), folder).string()] = contentOf(entry.path());
    return ended;
  }
};

// The summary's differences the table states: CR LF line ends, and the undo line's program and
// its quoting for the host's own shell.
std::string comparable(std::string summary, bool windows) {
  if (windows) summary = std::regex_replace(summary, std::regex("\r\n"), "\n");
  summary = std::regex_replace(summary, std::regex(windows ? "^undo: (\"[^\"]*\"|[^ ]*) "
                                                           : "^undo: ('[^']*'|[^ ]*) ",
                                                   std::regex::multiline),
                               "undo: tindre ");
  if (windows) {
    std::string quoted;
    std::istringstream lines(summary);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("undo: ", 0) == 0) std::replace(line.begin(), line.end(), '"', '\'');
      quoted += line + '\n';
    }
    summary = quoted;
  }
  return summary;
}

TEST_F(ConsoleSessionTest, TheTablesConsoleSessionsEndAlikeOnBothBuilds) {
  const auto rows = consoleRows(fs::path(TINDRE_SOURCE_DIR) / "tests/windows/sessions.table");
  ASSERT_FALSE(rows.empty());
  for (const ConsoleRow& row : rows) {
    SCOPED_TRACE(row.what);
    const Ended posix = run(row, {TINDRE_BINARY}, "posix");
    const Ended windows = run(row, {wine_, exe_}, "windows");
    EXPECT_TRUE(WIFEXITED(posix.status) && WEXITSTATUS(posix.status) == 0) << posix.summary;
    const bool same = windows.status == posix.status &&
                      comparable(windows.summary, true) == comparable(posix.summary, false) &&
                      windows.files == posix.files;
    if (!row.known.empty()) {
      std::cout << (same ? "same, though marked known: " : "known difference: ") << row.what
                << " (" << row.known << ")\n";
    } else {
      EXPECT_EQ(windows.status, posix.status);
      EXPECT_EQ(comparable(windows.summary, true), comparable(posix.summary, false));
      for (const auto& [name, content] : posix.files) {
        const auto other = windows.files.find(name);
        if (other == windows.files.end()) {
          ADD_FAILURE() << name << " is missing on Windows";
        } else {
          EXPECT_TRUE(other->second == content) << name << " differs";
        }
      }
      for (const auto& [name, content] : windows.files)
        EXPECT_TRUE(posix.files.contains(name)) << name << " is left only on Windows";
    }
    fs::remove_all(dir_ / "posix");
    fs::remove_all(dir_ / "windows");
  }
}

// A serial device that answers nothing (wine's AUX is COM1, the host's first serial port): the
// record's read waits on it and on the console together, and Ctrl+C ends the wait as the break.
TEST_F(WineTerminalTest, ADeviceThatAnswersNothingEndsWithCtrlCAsTheBreak) {
  PtyOptions options;
  options.workingDirectory = dir_;
  PtyProcess tool({wine_, exe_}, options);
  ASSERT_TRUE(tool.waitFor(
      [&](const VtermScreen&) { return tool.transcript().find("name?:") != std::string::npos; },
      firstStart));
  const auto lineMode = [&] { return (tool.termiosNow().c_lflag & ICANON) != 0; };
  const auto deadline = std::chrono::steady_clock::now() + step;
  while (lineMode() && std::chrono::steady_clock::now() < deadline)
    tool.waitFor([&](const VtermScreen&) { return !lineMode(); }, std::chrono::milliseconds(100));
  ASSERT_FALSE(lineMode()) << "wine's console never took the terminal";
  // The prompt's row: wine's console splits the prompt's own text when it draws it.
  ASSERT_TRUE(sendAndWaitFor(tool, "aux\r", "\x1b[4H"));
  tool.send("1\r");
  // The open fails where the host has no serial port to give: then there is no wait to break.
  const bool opened = !tool.waitFor(
      [&](const VtermScreen&) {
        return tool.transcript().find("Hit any key") != std::string::npos;
      },
      std::chrono::seconds(2));
  if (!opened) GTEST_SKIP() << "AUX does not open here";
  tool.send("\x03");
  ASSERT_TRUE(tool.waitFor(
      [&](const VtermScreen&) { return tool.transcript().find("*Break*") != std::string::npos; },
      step))
      << "the break ends the device's wait";
  // Blanks come as cursor moves: "Hit any key to return to system" is found by one word.
  ASSERT_TRUE(tool.waitFor(
      [&](const VtermScreen&) { return tool.transcript().find("return") != std::string::npos; },
      step));
  // The key wait drops what was typed before it begins: a key is typed until one ends it.
  int status = -1;
  const auto giveUp = std::chrono::steady_clock::now() + step;
  while (status == -1 && std::chrono::steady_clock::now() < giveUp) {
    tool.send(" ");
    status = tool.waitExit(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
