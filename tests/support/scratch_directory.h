// The fixture of tests over real files: a fresh folder that is the working directory while a
// test runs, and a child process in which a test can give up root.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "runtime/run_time_error.h"
#include "support/raised_error.h"
#include "support/scratch_folder.h"

namespace tindre::testing {

// Runs body in a forked child and returns the text it produced; "raised N" when it raised error
// N. When unprivileged, the child first gives up root (files' permissions bind only then).
inline std::string inChild(bool unprivileged, const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string report;
    if (unprivileged && !leaveRoot()) {
      report = "could not drop root";
    } else {
      try {
        report = body();
      } catch (const RunTimeError& failure) {
        report = "raised " + std::to_string(failure.code());
      } catch (...) {
        report = "unexpected exception";
      }
    }
    const ssize_t written = ::write(pipeFds[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, got);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child failed)";
  return report;
}

// A fresh directory that is the working directory while a test runs; an unprivileged child can
// work in it. Its path is short (see ScratchNeeds), whatever TMPDIR says.
class ScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.emplace();
    ASSERT_TRUE(scratch->made()) << "no scratch folder: " << scratch->whyNot();
    dir = scratch->path();
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    if (!previous.empty()) std::filesystem::current_path(previous);
    scratch.reset();
  }

  // Why a child as uid 65534 cannot test a permission in the directory, if it cannot; a test
  // that needs one skips with this reason.
  std::optional<std::string> whyNoUnprivilegedChild() const { return whyNobodyCannotWorkIn(dir); }

  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string readFile(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The working directory as the full names spell it: "C:\tmp\tdx1Y2z3\".
  std::string fullDirectory() const {
    std::string text = "C:";
    for (char c : dir.string()) text += c == '/' ? '\\' : c;
    return text + "\\";
  }
  std::size_t entryCount() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
  }

  std::optional<ScratchFolder> scratch;
  std::filesystem::path dir;
  std::filesystem::path previous;
};

}  // namespace tindre::testing
