// What is settled before the terminal is touched: --help, --version, usage errors, FILE's checks.
#include "cli/launch.h"

#include <cstdio>

#include "cli/message_text.h"
#include "cli/patch_output.h"
#include "platform/host.h"

namespace tindre::cli {
namespace {

// False when the text did not all reach the stream.
bool writeTo(std::FILE* stream, const std::string& text) {
  const bool put = std::fputs(text.c_str(), stream) >= 0;
  return std::fflush(stream) == 0 && put;
}

// The answer on standard output; one that did not arrive is a failure, as for --show.
int answer(const std::string& text) {
  if (writeTo(stdout, text)) return 0;
  writeTo(stderr, "tindre: standard output: write error\n");
  return Launch::failureExitCode;
}

}  // namespace

std::optional<std::string> Launch::problemWithImage(const std::string& hostPath, bool forBackup) {
  const platform::HostFileCheck check = platform::checkHostFile(hostPath);
  if (!check.problem && forBackup && check.isDevice) return "a device has no content to back up";
  return check.problem;
}

std::optional<int> Launch::answerBeforeTerminal(const ParsedCommandLine& parsed) {
  if (const auto* refusal = std::get_if<UsageError>(&parsed)) {
    writeTo(stderr, CommandLine::usageLine(*refusal));
    return CommandLine::usageExitCode;
  }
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
      break;
  }
  if (invocation.patch && invocation.file) {
    if (const auto problem = PatchOutput::problemWith(*invocation.patch, *invocation.file)) {
      writeTo(stderr, CommandLine::usageLine({"option '--patch': " + *problem}));
      return CommandLine::usageExitCode;
    }
  }
  if (invocation.file) {
    if (const std::optional<std::string> problem =
            problemWithImage(*invocation.file, invocation.backup)) {
      writeTo(stderr,
              "tindre: " + MessageText::printable(*invocation.file + ": " + *problem) + "\n");
      return failureExitCode;
    }
  }
  return std::nullopt;
}

}  // namespace tindre::cli
