// The command line's part handed to the editor: typed-ahead answers, watched image, summary.
#include "cli/command_line_decorators.h"

#include "cli/summary.h"

namespace tindre::cli {
namespace {

WatchSettings watchSettings(const Invocation& invocation) {
  WatchSettings settings;
  settings.hostPath = invocation.file;
  // Without a file argument typedName keeps its default, since there is no path to turn into a
  // line.
  if (invocation.file) settings.typedName = TypedAhead::nameLine(*invocation.file);
  settings.backup = invocation.backup;
  return settings;
}

}  // namespace

CommandLineDecorators::CommandLineDecorators(const Invocation& invocation,
                                             platform::ConsoleServices& console,
                                             platform::KeySource* keys, platform::FileSystem& files)
    : console_(console),
      quiet_(invocation.quiet),
      typedAhead_(TypedAhead::lines(invocation.file, invocation.creature)),
      watch_(files, watchSettings(invocation)) {
  // One of keys_ and input_ is made, never both, and the accessors depend on that: with a key
  // source, console() hands back the platform's own console, and without one, console() returns
  // the decorator and keys() is null.
  if (keys) {
    keys_ = std::make_unique<TypedAheadKeys>(*keys, typedAhead_);
  } else {
    input_ = std::make_unique<TypedAheadInput>(console, typedAhead_);
  }
}

void CommandLineDecorators::onFarewellChange(
    std::function<void(const platform::FarewellLine&)> observer) {
  if (!quiet_) watch_.onFarewellChange(std::move(observer));
}

void CommandLineDecorators::writeSummary(std::uint16_t endCause) const {
  // The cli:: is needed: inside the class the bare name finds this member, which hides the free
  // function.
  cli::writeSummary(watch_, quiet_, endCause);
}

}  // namespace tindre::cli
