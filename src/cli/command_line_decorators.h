#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "cli/command_line.h"
#include "cli/image_watch.h"
#include "cli/typed_ahead.h"
#include "platform/console_services.h"
#include "platform/farewell_line.h"
#include "platform/file_system.h"
#include "platform/key_source.h"

namespace tindre::cli {

// The decorators that hand the editor the command line's part: the typed-ahead answers, the
// image's host path and backup, and the summary at the exit. The editor gets these in place of
// the platform's own console, keys and files.
class CommandLineDecorators {
 public:
  // keys is null when standard input is not the console.
  CommandLineDecorators(const Invocation& invocation, platform::ConsoleServices& console,
                        platform::KeySource* keys, platform::FileSystem& files);

  platform::ConsoleServices& console() { return input_ ? *input_ : console_; }
  platform::KeySource* keys() { return keys_.get(); }
  platform::FileSystem& files() { return watch_; }
  // The record as the editor reads it and writes it, for what is shown beside the grid.
  void onRecordChange(std::function<void(const RecordAccount&)> observer) {
    watch_.onRecordChange(std::move(observer));
  }
  // The summary line as a signal would end the run now, each time it changes; never when quiet.
  void onFarewellChange(std::function<void(const platform::FarewellLine&)> observer);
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
