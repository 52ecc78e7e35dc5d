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
  if (!pending_.empty()) {
    const std::size_t lineFeed = pending_.rfind('\n');
    if (lineFeed == std::string::npos) {
      lineSoFar_ += pending_;
    } else {
      lineSoFar_ = pending_.substr(lineFeed + 1);
    }
    inner_.writeStandardOutput(pending_);
  }
  pending_.clear();
  inner_.flushStandardOutput();
}

void LineModeConsole::showLineAgain() {
  flushStandardOutput();
  if (lineSoFar_.empty()) return;
  // Its backspaces and rewrites leave the line as it stood, the cursor where it stood.
  inner_.writeStandardOutput("\r" + lineSoFar_);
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
