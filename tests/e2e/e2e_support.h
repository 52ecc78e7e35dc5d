// What the fault and hostile-input runs of the built tool share: a scratch directory, the image
// and its record, a redirected run with a hook for the child, and a run in a pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_runner.h"

namespace tindre::testing::e2e {

namespace fs = std::filesystem;

// The creature every run edits, its record's offset and the record's bytes before any write.
constexpr int creature = 2;
constexpr std::size_t recordOffset = 44357 + 8 * (creature - 1);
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

// Leaves root for the nobody user in a child about to exec; false when that failed. The
// supplementary groups go first: root's groups could still grant what a file's mode denies.
inline bool dropRoot() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Whether a user other than root may run the file: it and every folder above it open to others.
inline bool othersMayRun(const fs::path& file) {
  const auto open = [](const fs::path& p) {
    return (fs::status(p).permissions() & fs::perms::others_exec) != fs::perms::none;
  };
  for (fs::path dir = file.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (!open(dir)) return false;
    if (dir == dir.root_path()) break;
  }
  return open(file);
}

struct Outcome {
  int status = -1;  // the raw wait status
  std::string transcript;
  bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// A fresh directory per test: `work` is the tool's working directory (and nothing but the test's
// own files lies in it); the redirected input and output lie beside it.
class ToolRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tindre-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    work = root / "work";
    fs::create_directory(work);
    // An unprivileged child must be able to enter both.
    fs::permissions(root, fs::perms(0755));
    fs::permissions(work, fs::perms(0755));
    // A clone in a folder closed to others (root's home, a mkdtemp folder): a run that leaves
    // root runs a copy of the tool that lies where it can reach it.
    if (!othersMayRun(tool)) {
      const fs::path copy = root / "tindre";
      fs::copy_file(tool, copy);
      fs::permissions(copy, fs::perms(0755));
      tool = copy.string();
    }
  }
  void TearDown() override { fs::remove_all(root); }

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
  // files are open and the directory entered); it returns false to give up.
  Outcome runRedirected(const std::string& input,
                        const std::function<bool()>& inChild = nullptr) const {
    const fs::path in = root / "input", out = root / "output";
    std::ofstream(in, std::ios::binary) << input;
    const pid_t child = ::fork();
    if (child == 0) {
      ::setsid();
      const int inFd = ::open(in.c_str(), O_RDONLY);
      const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (inFd < 0 || outFd < 0 || ::chdir(work.c_str()) != 0) ::_exit(120);
      ::dup2(inFd, 0);
      ::dup2(outFd, 1);
      if (inChild && !inChild()) ::_exit(122);
      ::execl(tool.c_str(), "tindre", static_cast<char*>(nullptr));
      ::_exit(121);
    }
    Outcome outcome;
    ::waitpid(child, &outcome.status, 0);
    outcome.transcript = slurp(out);
    return outcome;
  }

  std::unique_ptr<PtyProcess> startInTerminal() const {
    PtyOptions options;
    options.workingDirectory = work;
    return std::make_unique<PtyProcess>(std::vector<std::string>{TINDRE_BINARY}, options);
  }

  fs::path root;
  fs::path work;
  std::string tool = TINDRE_BINARY;  // the binary the redirected runs start
};

// The row that shows exactly this text, or 0.
inline int rowShowing(const VtermScreen& screen, std::string_view text) {
  for (int row = 1; row <= screen.rows(); ++row) {
    if (screen.rowText(row) == text) return row;
  }
  return 0;
}

}  // namespace tindre::testing::e2e
