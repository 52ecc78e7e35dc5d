// Start-up and the wiring: every component is built once here and handed what it uses.
#include <cfenv>
#include <string>

#include "console/keyboard.h"
#include "console/line_entry.h"
#include "console/text_screen.h"
#include "editor/palette_editor.h"
#include "files/file_channel.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"

// The build compiles one platform folder; its Host is the real platform.
#ifdef _WIN32
#include "platform/windows/host.h"
namespace host_platform = tindre::platform::windows;
#else
#include "platform/posix/host.h"
namespace host_platform = tindre::platform::posix;
#endif

namespace {

// Every number conversion runs rounding to nearest, ties to even; overflow and division by zero
// are raised by the code that detects them, so no trap is needed.
void setFloatingPointEnvironment() {
  std::fesetround(FE_TONEAREST);
}

// A non-blank NO87 is echoed, less its leading blanks, before anything else happens.
void echoNo87(tindre::platform::ConsoleServices& console) {
  const auto value = console.environmentValue("NO87");
  if (!value) return;
  const auto first = value->find_first_not_of(' ');
  if (first == std::string::npos) return;
  console.writeStandardOutput(std::string_view(*value).substr(first));
  console.writeStandardOutput("\r\n");
}

}  // namespace

int main() {
  using namespace tindre;
  host_platform::Host host;
  platform::ConsoleServices& console = host.console();
  echoNo87(console);
  setFloatingPointEnvironment();
  host.installEmergencyHandlers();
  console.switchBreakOff();

  TextScreen screen(host.display(), console);
  Keyboard keyboard(host.keys(), console, screen);
  FileChannel channels(host.files());
  ProgramEnd programEnd(screen, keyboard, channels, console);
  keyboard.setEndOfInputHandler([&programEnd] { programEnd.endProgram(); });
  LineEntry entry(screen, keyboard, console, programEnd);
  PaletteEditor editor(screen, keyboard, entry, channels, programEnd);

  try {
    editor.run();
  } catch (const RunTimeError& failure) {
    setFloatingPointEnvironment();
    programEnd.reportFatal(failure);
  }
}
