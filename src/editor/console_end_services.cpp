// The end sequence wired to the text screen, the keyboard, the file channel and the console.
#include "editor/console_end_services.h"

namespace tindre {

// Forwards each end step to one of four borrowed components, which must outlive this object
// because only references are kept; it holds no state of its own and enforces no order of calls.
ConsoleEndServices::ConsoleEndServices(TextScreen& screen, Keyboard& keyboard,
                                       FileChannel& channels, platform::ConsoleServices& console)
    : screen_(screen), keyboard_(keyboard), channels_(channels), console_(console) {}

void ConsoleEndServices::closeChannels() {
  channels_.closeAll();
}

void ConsoleEndServices::writeText(std::string_view text) {
  screen_.writeText(text);
}

void ConsoleEndServices::newLine() {
  screen_.newLine();
}

void ConsoleEndServices::dropEntryCursor() {
  screen_.hideEntryCursor();
}

void ConsoleEndServices::flush() {
  screen_.flush();
}

// Both ends must be the console: with either one redirected the answer is false.
bool ConsoleEndServices::keyWaitPossible() const {
  return console_.standardInputIsConsole() && console_.standardOutputIsConsole();
}

void ConsoleEndServices::pause(std::chrono::milliseconds duration) {
  console_.pause(duration);
}

void ConsoleEndServices::discardTypedAhead() {
  keyboard_.discardTypedAhead();
}

void ConsoleEndServices::waitForKey() {
  keyboard_.waitKey();
}

void ConsoleEndServices::restoreDisplay() {
  // The test compares the screen's mode with startUpMode (-1), so the screen's restoreDisplay is
  // skipped while no grid mode has been set.
  if (screen_.modeChangedSinceStartUp()) screen_.restoreDisplay();
}

void ConsoleEndServices::restoreBreak() {
  console_.restoreBreak();
}

}  // namespace tindre
