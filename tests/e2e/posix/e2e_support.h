// What the fault and hostile-input runs of the built tool share: a scratch directory, the image
// and its record, a redirected run with a hook for the child, and a run in a pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palette/palette_table.h"
#include "support/pty_runner.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace tindre::testing::e2e {

namespace fs = std::filesystem;

// The file offset of a creature's byte (positions count from 1).
inline std::size_t offsetOf(int creature, int byteIndex = 0) {
  return static_cast<std::size_t>(
      PaletteTable::positionOf(static_cast<std::int16_t>(creature), byteIndex) - 1);
}

// The creature every run edits, its record's offset and the record's bytes before any write.
constexpr int creature = 2;
inline const std::size_t recordOffset = offsetOf(creature);
constexpr std::array<unsigned char, 8> originalRecord{0x8E, 0x41, 0xD3, 0x25,
                                                      0x00, 0x0A, 0xFF, 0x10};
// What the record shows on its two rows of values.
constexpr std::string_view normalRow = "8E 41 D3 25";
constexpr std::string_view shinyRow = "0  A  FF 10";

constexpr std::array<std::string_view, 8> valuePrompts{
    "Please type in the number in decimal -( color 1 part1)",
    "Please type in the number in decimal- (color1 part2)",
    "Please type in the number in decimal- (color2 part1)",
    "Please type in the number in decimal- (color2 part2)",
    "Please type in the number in decimal- (shiny1 part1)",
    "Please type in the number in decimal- (shiny1 part2)",
    "Please type in the number in decimal- (shiny2 part1)",
    "Please type in the number in decimal- (shiny2 part2)",
};

// The value typed at prompt k: distinct from every other row the run shows.
inline std::string valueFor(int k) {
  return std::to_string(20 + k);
}

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A 64 KiB image, 0xEE everywhere but the record.
inline std::string sampleImage() {
  std::string bytes(64 * 1024, '\xEE');
  for (std::size_t k = 0; k < 8; ++k)
    bytes[recordOffset + k] = static_cast<char>(originalRecord[k]);
  return bytes;
}

// The image after the first `confirmed` values were written over the record.
inline std::string imageWith(std::string image, int confirmed) {
  for (int k = 0; k < confirmed; ++k) image[recordOffset + k] = static_cast<char>(20 + k);
  return image;
}

// Leaves root for the nobody user in a child about to exec; false when that failed.
inline bool dropRoot() {
  return leaveRoot();
}

// The environment every run of the tool starts from: the test's own less NO87, whose echo would
// come before everything a test expects to see.
inline std::vector<std::string> toolEnvironment() {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("NO87=")) result.emplace_back(*entry);
  }
  return result;
}

// The built tool where the user a run switches to can reach it.
inline const fs::path& toolPath() {
  static const fs::path path = reachableCopyOf(TINDRE_BINARY);
  return path;
}

struct Outcome {
  int status = -1;  // the raw wait status
  std::string transcript;
  bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
  // The exit status, or 1000 plus the signal that ended the run.
  int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status); }
};

// A fresh directory per test: `work` is the tool's working directory (and nothing but the test's
// own files lies in it); the redirected input and output lie beside it. An unprivileged child can
// enter both, and their paths are short whatever TMPDIR says.
class ToolRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.emplace();
    ASSERT_TRUE(scratch->made()) << "no scratch folder: " << scratch->whyNot();
    root = scratch->path();
    work = root / "work";
    fs::create_directory(work);
    fs::permissions(work, fs::perms(0755));
  }
  void TearDown() override { scratch.reset(); }

  // Why the tool cannot be run as uid 65534 here, if it cannot; a test that needs it skips.
  std::optional<std::string> whyNoUnprivilegedRun() const { return whyNobodyCannotWorkIn(work); }

  void writeImage(const std::string& bytes, const std::string& name = "image.rom") {
    std::ofstream(work / name, std::ios::binary) << bytes;
  }
  std::string image(const std::string& name = "image.rom") const { return slurp(work / name); }

  std::vector<std::string> workEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs the tool in `work` in a session of its own (no controlling terminal) with standard input
  // and output redirected to files. `inChild` runs in the child just before the exec (after the
  // files are open and the directory entered); it returns false to give up. `environment` adds
  // NAME=value entries to the tool's environment.
  Outcome runRedirected(const std::string& input, const std::function<bool()>& inChild = nullptr,
                        const std::vector<std::string>& addedEnvironment = {}) const {
    Outcome outcome;
    outcome.status = runWithFiles({}, input, inChild, addedEnvironment, false);
    outcome.transcript = slurp(root / "output");
    return outcome;
  }

  // The run of runRedirected with arguments, its raw wait status returned: standard output in
  // root/output and, when `separateErrors`, standard error in root/errors.
  int runWithFiles(const std::vector<std::string>& arguments, const std::string& input,
                   const std::function<bool()>& inChild,
                   const std::vector<std::string>& addedEnvironment, bool separateErrors) const {
    const fs::path in = root / "input", out = root / "output", err = root / "errors";
    std::ofstream(in, std::ios::binary) << input;
    // Everything the child needs is made before the fork: nothing after it allocates.
    const std::string program = toolPath().string();
    std::vector<std::string> argv{"tindre"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    std::vector<std::string> environment = toolEnvironment();
    environment.insert(environment.end(), addedEnvironment.begin(), addedEnvironment.end());
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment) environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setsid();
      const int inFd = ::open(in.c_str(), O_RDONLY);
      const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int errFd =
          separateErrors ? ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : 2;
      if (inFd < 0 || outFd < 0 || errFd < 0 || ::chdir(work.c_str()) != 0) ::_exit(120);
      ::dup2(inFd, 0);
      ::dup2(outFd, 1);
      if (separateErrors) ::dup2(errFd, 2);
      if (inChild && !inChild()) ::_exit(122);
      ::execve(program.c_str(), pointers.data(), environmentPointers.data());
      ::_exit(121);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return status;
  }

  std::unique_ptr<PtyProcess> startInTerminal() const {
    PtyOptions options;
    options.workingDirectory = work;
    return std::make_unique<PtyProcess>(std::vector<std::string>{toolPath().string()}, options);
  }

  std::optional<ScratchFolder> scratch;
  fs::path root;
  fs::path work;
};

// The row that shows exactly this text, or 0.
inline int rowShowing(const VtermScreen& screen, std::string_view text) {
  for (int row = 1; row <= screen.rows(); ++row) {
    if (screen.rowText(row) == text) return row;
  }
  return 0;
}

// Keys pressed during the pause before a key wait do not count: press until the tool ends. Its
// wait status, or -1 when it never ended.
inline int pressKeyUntilExit(PtyProcess& tool) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    tool.send("x");
    if (const int status = tool.waitExit(std::chrono::milliseconds(250)); status != -1) {
      return status;
    }
  }
  return -1;
}

// Sends the bytes, then waits until the row shows the text.
inline void sendAndWait(PtyProcess& tool, std::string_view bytes, int row, std::string_view text) {
  tool.send(bytes);
  ASSERT_TRUE(tool.waitFor([&](const VtermScreen& s) { return s.rowText(row) == text; }))
      << "row " << row << " shows '" << tool.screen().rowText(row) << "', not '" << text << "'";
}

// From the start to the first value prompt of image.rom's creature, with the record's key wait
// taken by a space.
inline void toFirstValue(PtyProcess& tool) {
  ASSERT_TRUE(tool.waitForText("file name?:"));
  sendAndWait(tool, "image.rom\r", 4, "tind:");
  sendAndWait(tool, std::to_string(creature) + "\r", 6, shinyRow);
  sendAndWait(tool, " ", 7, valuePrompts[0]);
}

}  // namespace tindre::testing::e2e
