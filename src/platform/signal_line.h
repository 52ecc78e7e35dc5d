#pragma once

#include <string>

namespace tindre::platform {

// The summary line on a signal: as it would read if a signal (or the console's end, or a crash)
// ended the run now. The platform writes it on standard error once it has given the terminal back:
// the text before the cause, the cause's name (which only the handler knows), the text after it,
// and its own line end.
struct SignalLine {
  std::string beforeCause;
  std::string afterCause;
};

}  // namespace tindre::platform
