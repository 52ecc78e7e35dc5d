// What is settled before the terminal is touched: --help, --version, usage errors, FILE's checks.
#include "cli/launch.h"

#include "cli/patch_output.h"
#include "platform/host.h"
#include "runtime/exit_status.h"
#include "text/message_text.h"
#include "text/standard_streams.h"

namespace tindre::cli {

using text::MessageText;
using text::writeStandardError;
using text::writeStandardOutput;

namespace {

// The answer on standard output; one that did not arrive is a failure, as for --show.
int answer(const std::string& text) {
  if (writeStandardOutput(text)) return exitStatus::success;
  writeStandardError("tindre: standard output: write error\n");
  return exitStatus::failure;
}

}  // namespace

std::optional<std::string> Launch::problemWithImage(const std::string& hostPath, bool forBackup) {
  const platform::HostFileCheck check = platform::checkHostFile(hostPath);
  // A problem the host check found goes first; the device refusal is added only when there is
  // none. A device without a backup asked for falls through and returns nothing, so it is
  // accepted.
  if (!check.problem && forBackup && check.isDevice) return "a device has no content to back up";
  return check.problem;
}

std::optional<int> Launch::answerBeforeTerminal(const ParsedCommandLine& parsed) {
  if (const auto* refusal = std::get_if<UsageError>(&parsed)) {
    writeStandardError(CommandLine::usageLine(*refusal));
    return exitStatus::usage;
  }
  // std::get throws if the variant holds another alternative, so the UsageError branch above has
  // to return first.
  const Invocation& invocation = std::get<Invocation>(parsed);
  switch (invocation.action) {
    case Action::Help:
      return answer(CommandLine::helpText());
    case Action::Version:
      return answer(CommandLine::versionText());
    case Action::Edit:
    case Action::Set:
    case Action::Show:
    case Action::Rgb:
    case Action::Load:
    case Action::Pick:
    case Action::Find:
    case Action::Diff:
      break;
  }
  // This runs before the image checks, so a patch aimed at FILE itself ends as a usage error even
  // when FILE would also fail its own check.
  if (invocation.patch && invocation.file) {
    const platform::BatchFiles host = platform::makeBatchFiles();
    if (const auto problem =
            PatchOutput::problemWith(*invocation.patch, *invocation.file, host.backups)) {
      writeStandardError(CommandLine::usageLine({"option '--patch': " + *problem}));
      return exitStatus::usage;
    }
  }
  // FILE is checked before the other file and the first problem returns, so two bad names give one
  // message. An absent name is skipped.
  for (const auto& image : {invocation.file, invocation.otherFile}) {
    if (!image) continue;
    if (const std::optional<std::string> problem = problemWithImage(*image, invocation.backup)) {
      writeStandardError("tindre: " + MessageText::printable(*image + ": " + *problem) + "\n");
      // The same missing image ends Action::Show with failure but Action::Diff with trouble.
      const bool answers = invocation.action == Action::Find || invocation.action == Action::Diff;
      return answers ? exitStatus::trouble : exitStatus::failure;
    }
  }
  // The checks hold only for this moment: a file can still vanish before it is opened, so the
  // later open needs its own failure handling.
  return std::nullopt;
}

}  // namespace tindre::cli
