// Start-up and the wiring: every component is built once here and handed what it uses.
#include <new>

#include "console/keyboard.h"
#include "console/line_entry.h"
#include "console/text_screen.h"
#include "editor/console_end_services.h"
#include "editor/palette_editor.h"
#include "files/file_channel.h"
#include "platform/posix/host.h"
#include "runtime/message_catalogue.h"
#include "runtime/program_end.h"
#include "runtime/program_stop.h"
#include "runtime/start_up.h"

namespace {

// From the platform's start to the end sequence; the one way out is the exit status returned.
int runProgram() {
  using namespace tindre;
  platform::posix::Host host;
  platform::ConsoleServices& console = host.console();
  if (const auto echo = no87Echo(console.environmentValue("NO87")))
    console.writeStandardOutput(*echo);
  setFloatingPointEnvironment();
  host.installEmergencyHandlers();
  console.switchBreakOff();

  TextScreen screen(host.display(), console);
  Keyboard keyboard(host.keys(), console, screen);
  // The end of a redirected input at a key wait is the program's normal end.
  keyboard.setEndOfInputHandler([] { ProgramStop::raiseEndOfInput(); });
  LineEntry entry(screen, keyboard);
  FileChannel channels(host.files());
  PaletteEditor editor(screen, keyboard, entry, channels);
  ConsoleEndServices endServices(screen, keyboard, channels, console);
  ProgramEnd programEnd(endServices);
  return programEnd.run([&editor] { editor.run(); });
}

// Memory ran out before the script began (once it runs, that is error 7 of the end sequence).
int failForWantOfMemory() {
  using namespace tindre;
  for (const auto text : ProgramEnd::lowLevelReport(message::StartUpOutOfMemory))
    platform::posix::writeStandardOutputNow(text);
  return ProgramEnd::failedLowLevel;
}

}  // namespace

int main() {
  tindre::platform::posix::openClosedStandardDescriptors();
  const tindre::MemoryReserve reserve;
  if (!reserve.held()) return failForWantOfMemory();
  try {
    return runProgram();
  } catch (const std::bad_alloc&) {
    return failForWantOfMemory();
  }
}
