#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/command_line.h"
#include "cli/image_watch.h"
#include "cli/summary.h"
#include "cli/typed_ahead.h"
#include "platform/console_services.h"
#include "platform/file_system.h"
#include "platform/key_source.h"

namespace tindre::cli {

// What the command line settles before the terminal is touched.
class Launch {
 public:
  static constexpr int failureExitCode = 1;

  // The exit code when the run ends here: --help, --version, a usage error, a FILE that is not
  // there or not a file; nothing when the run goes on.
  static std::optional<int> answerBeforeTerminal(const ParsedCommandLine& parsed);
  // Why the host path cannot be the image, as the system says it; nothing when it can.
  static std::optional<std::string> problemWithImage(const std::string& hostPath);
};

// The decorators that hand the editor the command line's part: the typed-ahead answers, the
// image's host path and backup, and the summary at the exit. The editor gets these in place of
// the platform's own console, keys and files.
class EditSession {
 public:
  // keys is null when standard input is not the console.
  EditSession(const Invocation& invocation, platform::ConsoleServices& console,
              platform::KeySource* keys, platform::FileSystem& files);

  platform::ConsoleServices& console() { return input_ ? *input_ : console_; }
  platform::KeySource* keys() { return keys_.get(); }
  platform::FileSystem& files() { return watch_; }
  // The record as the editor reads it and writes it, for what is shown beside the grid.
  void onRecordChange(std::function<void(const RecordAccount&)> observer) {
    watch_.onRecordChange(std::move(observer));
  }
  // The summary on standard error, once the end sequence has given the terminal back.
  void writeSummary(std::uint16_t endCause) const;

 private:
  platform::ConsoleServices& console_;
  bool quiet_;
  std::string typedAhead_;
  ImageWatch watch_;
  std::unique_ptr<TypedAheadKeys> keys_;
  std::unique_ptr<TypedAheadInput> input_;
};

}  // namespace tindre::cli
