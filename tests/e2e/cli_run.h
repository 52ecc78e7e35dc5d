// Runs of the built tool with arguments, standard error kept apart from the transcript.
#pragma once

#include <sys/resource.h>

#include <optional>

#include "e2e/e2e_support.h"

namespace tindre::testing::e2e {

struct CliOutcome {
  int status = -1;  // the raw wait status
  std::string out;  // standard output: the transcript, or --help's text
  std::string err;  // standard error: refusals and the summary
  bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
  int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// The key after the record, then value k and the key after its "done.", for k from 0 up.
inline std::string valueKeys(int count, int firstValue = 20) {
  std::string keys = "k";
  for (int k = 0; k < count; ++k) keys += std::to_string(firstValue + k) + "\rk";
  return keys;
}

// The record's bytes as the summary writes them.
inline std::string hexOf(const std::array<unsigned char, 8>& bytes) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string text;
  for (const unsigned char b : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 0xF];
  }
  return text;
}

// A backed-up write of byte 0 of creature 2 (1), by each form that makes a backup.
struct BackupRun {
  std::string what;
  std::vector<std::string> arguments;
  std::string input;
};
inline std::vector<BackupRun> backupRuns() {
  return {
      {"--set",
       {"--set", "--backup", "image.rom", "2", "1", "=", "=", "=", "=", "=", "=", "="},
       ""},
      {"the editor", {"--backup", "image.rom", "2"}, valueKeys(1)},
  };
}

class CliRunTest : public ToolRunTest {
 protected:
  // An empty `work`, for each case of a table.
  void emptyWork() const {
    fs::remove_all(work);
    fs::create_directory(work);
  }

  // Runs the tool in `work` with the arguments, in a session of its own, standard input from the
  // bytes and standard output and error to files. `inChild` as for runRedirected.
  CliOutcome run(const std::vector<std::string>& arguments, const std::string& input = "",
                 const std::function<bool()>& inChild = nullptr) const {
    const fs::path in = root / "input", out = root / "output", err = root / "errors";
    std::ofstream(in, std::ios::binary) << input;
    std::vector<std::string> argv{"tindre"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Everything the child needs is made before the fork: nothing after it allocates.
    const std::string program = toolPath().string();
    std::vector<std::string> environment = toolEnvironment();
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment) environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setsid();
      const int inFd = ::open(in.c_str(), O_RDONLY);
      const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (inFd < 0 || outFd < 0 || errFd < 0 || ::chdir(work.c_str()) != 0) ::_exit(120);
      ::dup2(inFd, 0);
      ::dup2(outFd, 1);
      ::dup2(errFd, 2);
      if (inChild && !inChild()) ::_exit(122);
      ::execve(program.c_str(), pointers.data(), environmentPointers.data());
      ::_exit(121);
    }
    CliOutcome outcome;
    ::waitpid(child, &outcome.status, 0);
    outcome.out = slurp(out);
    outcome.err = slurp(err);
    return outcome;
  }

  std::unique_ptr<PtyProcess> startInTerminal(const std::vector<std::string>& arguments,
                                              int columns = 80) const {
    PtyOptions options;
    options.workingDirectory = work;
    options.columns = columns;
    std::vector<std::string> argv{toolPath().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<PtyProcess>(argv, options);
  }
};

}  // namespace tindre::testing::e2e
