// Runs of the built tool with arguments, standard error kept apart from the transcript.
#pragma once

#include <sys/resource.h>

#include <optional>

#include "e2e/posix/e2e_support.h"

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
    CliOutcome outcome;
    outcome.status = runWithFiles(arguments, input, inChild, {}, true);
    outcome.out = slurp(root / "output");
    outcome.err = slurp(root / "errors");
    return outcome;
  }

  std::unique_ptr<PtyProcess> startInTerminal(const std::vector<std::string>& arguments,
                                              int columns = 80, int rows = 30) const {
    PtyOptions options;
    options.workingDirectory = work;
    options.columns = columns;
    options.rows = rows;
    std::vector<std::string> argv{toolPath().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<PtyProcess>(argv, options);
  }
};

}  // namespace tindre::testing::e2e
