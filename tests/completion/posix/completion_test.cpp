// Shell completion as the shells run it: bash's completion function over partial lines in a folder
// of real files, and Tab typed at an interactive bash on a pseudo-terminal; both scripts held
// against the option table, so that no option or value can be left out of either.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/pty_runner.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tindre::cli::CommandLine;
using Words = std::set<std::string>;

const fs::path bashScript = fs::path(TINDRE_SOURCE_DIR) / "completion" / "tindre.bash";
const fs::path zshScript = fs::path(TINDRE_SOURCE_DIR) / "completion" / "_tindre";

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The program's output on standard output, run in `folder`; its exit status in `status`.
std::string runProgram(const std::vector<std::string>& argv, const fs::path& folder, int& status) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  status = -1;
  if (spawned == 0) ::waitpid(child, &status, 0);
  return out;
}

Words linesOf(const std::string& text) {
  Words lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) lines.insert(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The words of a fixed-choice value, as the option table lists them.
Words choicesOf(std::string_view choices) {
  Words words;
  for (std::size_t start = 0; start < choices.size();) {
    const std::size_t end = std::min(choices.find(' ', start), choices.size());
    words.insert(std::string(choices.substr(start, end - start)));
    start = end + 1;
  }
  return words;
}

// Every name the table gives an option by, "--" included: what completing "-" must offer.
Words optionNames() {
  Words names{"--"};
  for (const tindre::cli::OptionEntry& option : CommandLine::options()) {
    if (option.shortName != '\0') names.insert(std::string("-") + option.shortName);
    names.insert("--" + std::string(option.longName));
  }
  for (const tindre::cli::OptionAlias& alias : CommandLine::aliases())
    names.insert("--" + std::string(alias.alias));
  return names;
}

class CompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.made()) << folder_.whyNot();
    for (const char* name :
         {"image.rom", "image.bak", "notes.txt", "-odd.rom", "red.gpl", "BLUE.PAL", "all.json"})
      std::ofstream(folder_.path() / name) << "x";
    fs::create_directory(folder_.path() / "images");
  }

  // What bash's completion function offers for the words of a line as bash splits it (at blanks
  // and at "="), the cursor at the end of the last one.
  Words complete(const std::vector<std::string>& words) const {
    std::vector<std::string> argv{
        "bash",
        "--norc",
        "--noprofile",
        "-c",
        "source \"$0\" && COMP_WORDS=(\"$@\") && COMP_CWORD=$(($# - 1)) && _tindre && "
        "printf '%s\\n' \"${COMPREPLY[@]}\"",
        bashScript.string()};
    argv.insert(argv.end(), words.begin(), words.end());
    int status = -1;
    const std::string out = runProgram(argv, folder_.path(), status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << words.back() << " " << status;
    return linesOf(out);
  }

  tindre::testing::ScratchFolder folder_;
};

TEST_F(CompletionTest, BashCompletesOptionsValuesAndFilesOnPartialLines) {
  const struct {
    std::vector<std::string> words;
    Words offered;
  } cases[] = {
      {{"tindre", "--co"}, {"--colours", "--colors"}},
      {{"tindre", "--no"}, {"--no-preview"}},
      {{"tindre", "--s"}, {"--scale", "--set", "--show", "--sprite"}},
      {{"tindre", "-q"}, {"-q"}},
      // The value as the next word, after the option's name or a unique prefix of it.
      {{"tindre", "--colours", "2"}, {"24bit", "256"}},
      {{"tindre", "--col", "n"}, {"none"}},
      // Attached: bash splits "--colours=" into "--colours" and "=", and replaces what follows.
      {{"tindre", "--colours", "="}, {"24bit", "256", "16", "none"}},
      {{"tindre", "--colors", "=", "1"}, {"16"}},
      {{"tindre", "--quiet", "="}, {}},
      // Files for FILE, and options after operands too.
      {{"tindre", "ima"}, {"image.rom", "image.bak", "images"}},
      {{"tindre", "--quiet", "n"}, {"notes.txt"}},
      {{"tindre", "--show", "image.rom", "--j"}, {"--json"}},
      {{"tindre", "--set", "image.rom", "2", "3", "n"}, {"notes.txt"}},
      // PALETTE after --load FILE: palette files and folders; nothing where a CREATURE goes.
      {{"tindre", "--load", "image.rom", ""}, {"red.gpl", "BLUE.PAL", "all.json", "images"}},
      {{"tindre", "--lo", "-q", "image.rom", "r"}, {"red.gpl"}},
      {{"tindre", "--colours", "=", "256", "--load", "image.rom", "a"}, {"all.json"}},
      {{"tindre", "image.rom", "--load", "--patch", "x.ips", "-", ""}, {}},
      {{"tindre", "--load", "image.rom", "red.gpl", ""}, {}},
      {{"tindre", "image.rom", ""}, {}},
      {{"tindre", "--show", "--colours", "256", "image.rom", ""}, {}},
      {{"tindre", "--pick", "image.rom", "1"}, {}},
      // --diff's second operand is the other image; --find's is a creature.
      {{"tindre", "--diff", "image.rom", "ima"}, {"image.rom", "image.bak", "images"}},
      {{"tindre", "--diff", "image.rom", "image.bak", ""}, {}},
      {{"tindre", "--find", "#F00", "image.rom", ""}, {}},
      {{"tindre", "--find=31,0,0", "image.rom", ""}, {}},
      // After "--" a word that starts with "-" is a file.
      {{"tindre", "--", "-"}, {"-odd.rom"}},
      {{"tindre", "-q", "--", "--c"}, {}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& w : c.words) shown += "[" + w + "] ";
    EXPECT_EQ(complete(c.words), c.offered) << shown;
  }
}

// From the table: "-" offers every option, and each option with a fixed few values offers
// exactly those, in both forms and by every spelling.
TEST_F(CompletionTest, BashOffersEveryOptionOfTheTableAndEachOnesValues) {
  EXPECT_EQ(complete({"tindre", "-"}), optionNames())
      << "a new option is one entry of _tindre_options in " << bashScript;
  std::size_t checked = 0;
  for (const tindre::cli::OptionEntry& option : CommandLine::options()) {
    if (option.choices.empty()) continue;
    std::vector<std::string> spellings{"--" + std::string(option.longName)};
    for (const tindre::cli::OptionAlias& alias : CommandLine::aliases()) {
      if (alias.longName == option.longName) spellings.push_back("--" + std::string(alias.alias));
    }
    for (const std::string& name : spellings) {
      EXPECT_EQ(complete({"tindre", name, ""}), choicesOf(option.choices))
          << name << ": its KIND's words in _tindre_values of " << bashScript;
      EXPECT_EQ(complete({"tindre", name, "="}), choicesOf(option.choices)) << name;
      ++checked;
    }
  }
  EXPECT_GE(checked, 2u);
}

// Tab at a real interactive bash: the script registers itself for the command, and readline's
// own split of "--colours=n" completes the value in place.
TEST_F(CompletionTest, TabAtAnInteractiveBashCompletesInPlace) {
  tindre::testing::PtyOptions options;
  options.workingDirectory = folder_.path();
  options.environment = {{"PS1", "$ "}, {"INPUTRC", "/dev/null"}, {"HISTFILE", "/dev/null"}};
  tindre::testing::PtyProcess shell(
      std::vector<std::string>{"/bin/bash", "--norc", "--noprofile", "-i"}, options);
  shell.send("source '" + bashScript.string() + "'; echo sourced\r");
  ASSERT_TRUE(shell.waitForText("sourced"));
  shell.send("echo \"[$(complete -p tindre)]\"\r");
  EXPECT_TRUE(shell.waitForText("[complete -F _tindre tindre]"));
  // Keys typed before readline takes the terminal would be echoed by the terminal itself: wait
  // for the prompt, which readline writes once it has.
  ASSERT_TRUE(shell.waitFor([](const tindre::testing::VtermScreen& screen) {
    for (int row = 1; row <= screen.rows(); ++row) {
      if (screen.rowText(row).starts_with("[complete") && row < screen.rows())
        return screen.rowText(row + 1).starts_with("$");
    }
    return false;
  }));
  shell.send("tindre --no-p\t--colours=n\tima\t.r\t");
  EXPECT_TRUE(shell.waitForText("$ tindre --no-preview --colours=none image.rom"))
      << shell.transcript();
  const std::string eraseLine = "\x15";  // Ctrl+U: the line is erased, not run
  shell.send(eraseLine + "exit\r");
  EXPECT_TRUE(WIFEXITED(shell.waitExit())) << shell.transcript();
}

// Tab at a real interactive zsh: palette files (and folders) after --load FILE, nothing where a
// creature goes.
TEST_F(CompletionTest, TabAtAnInteractiveZshOffersPalettesAndNothingForACreature) {
  int status = -1;
  std::string zsh = runProgram({"sh", "-c", "command -v zsh"}, fs::current_path(), status);
  if (zsh.empty()) GTEST_SKIP() << "zsh is not installed (make test installs it)";
  zsh.erase(zsh.find_last_not_of('\n') + 1);
  fs::create_directory(folder_.path() / "functions");
  fs::copy_file(zshScript, folder_.path() / "functions" / "_tindre");
  tindre::testing::PtyOptions options;
  options.workingDirectory = folder_.path();
  options.environment = {{"PS1", "$ "}, {"HISTFILE", "/dev/null"}};
  tindre::testing::PtyProcess shell(std::vector<std::string>{zsh, "-f", "-i"}, options);
  // The word is put together by the shell, so only its output shows it whole.
  shell.send(
      "fpath=(./functions $fpath); autoload -Uz compinit; compinit -u -D; tindre() {}; "
      "echo re''ady\r");
  ASSERT_TRUE(shell.waitForText("ready")) << shell.transcript();
  const std::string eraseLine = "\x15";
  shell.send("tindre --load image.rom r\t");
  EXPECT_TRUE(shell.waitForText("$ tindre --load image.rom red.gpl")) << shell.transcript();
  shell.send(eraseLine + "tindre --load image.rom B\t");
  EXPECT_TRUE(shell.waitForText("$ tindre --load image.rom BLUE.PAL")) << shell.transcript();
  // Where a creature goes Tab adds nothing: the key typed after it follows the blank.
  shell.send(eraseLine + "tindre image.rom \tZ");
  EXPECT_TRUE(shell.waitForText("$ tindre image.rom Z")) << shell.transcript();
  shell.send(eraseLine + "exit\r");
  EXPECT_TRUE(WIFEXITED(shell.waitExit())) << shell.transcript();
}

// The zsh script parses, and names every option of the table with the values each one takes.
TEST(ZshCompletionTest, TheScriptParsesAndNamesEveryOptionWithItsValues) {
  const std::string script = slurp(zshScript);
  ASSERT_FALSE(script.empty()) << zshScript;
  EXPECT_EQ(script.rfind("#compdef tindre\n", 0), 0u);
  const std::size_t from = script.find("local -a options=(\n");
  ASSERT_NE(from, std::string::npos);
  const std::size_t body = from + std::string_view("local -a options=(").size();
  const std::string list = script.substr(body, script.find("\n)\n", body) - body);
  Words named{"--"};  // _arguments knows "--" of itself
  const std::regex name(R"((?:^|[\s'{,)])(--?[a-zA-Z][a-zA-Z-]*))");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), name); it != std::sregex_iterator();
       ++it)
    named.insert((*it)[1].str());
  EXPECT_EQ(named, optionNames()) << "a new option is one line of the options in " << zshScript
                                  << list;
  for (const tindre::cli::OptionEntry& option : CommandLine::options()) {
    if (option.choices.empty()) continue;
    const std::string entry = "--" + std::string(option.longName) + "=[";
    const std::size_t at = script.find(entry);
    ASSERT_NE(at, std::string::npos) << entry;
    const std::string line = script.substr(at, script.find('\n', at) - at);
    EXPECT_NE(line.find(":(" + std::string(option.choices) + ")"), std::string::npos) << line;
  }
  int status = -1;
  const std::vector<std::string> check{"zsh", "-n", zshScript.string()};
  if (runProgram({"sh", "-c", "command -v zsh"}, fs::current_path(), status).empty())
    GTEST_SKIP() << "zsh is not installed (make test installs it)";
  runProgram(check, fs::current_path(), status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
