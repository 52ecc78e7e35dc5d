// Standard output on a terminal in line mode: written as a redirected one, gathered until a wait.
#include "platform/posix/line_mode_console.h"

namespace tindre::platform::posix {

LineModeConsole::~LineModeConsole() {
  flushStandardOutput();
}

std::optional<std::uint8_t> LineModeConsole::readStandardInput() {
  flushStandardOutput();  // the user answers what is shown
  return inner_.readStandardInput();
}

void LineModeConsole::flushStandardOutput() {
  if (!pending_.empty()) inner_.writeStandardOutput(pending_);
  pending_.clear();
  inner_.flushStandardOutput();
}

void LineModeConsole::restoreBreak() {
  // The last lines reach the terminal before its settings go back.
  flushStandardOutput();
  inner_.restoreBreak();
}

void LineModeConsole::pause(std::chrono::milliseconds duration) {
  flushStandardOutput();
  inner_.pause(duration);
}

}  // namespace tindre::platform::posix
