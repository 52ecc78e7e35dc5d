#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"

namespace tindre::cli {

// What the command line settles before the terminal is touched.
class Launch {
 public:
  // The exit code when the run ends here: --help, --version, a usage error, a FILE that is not
  // there or not a file; nothing when the run goes on.
  static std::optional<int> answerBeforeTerminal(const ParsedCommandLine& parsed);
  // Why the host path cannot be the image, as the system says it; nothing when it can. A device
  // can be an image but cannot be backed up.
  static std::optional<std::string> problemWithImage(const std::string& hostPath, bool forBackup);
};

}  // namespace tindre::cli
