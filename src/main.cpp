// Start-up and the wiring: every component is built once here and handed what it uses.
#include <cfenv>
#include <string>

#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/line_entry.h"
#include "console/text_screen.h"
#include "editor/palette_editor.h"
#include "files/file_channel.h"
#include "platform/posix/host.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"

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

// Takes the keys typed while a device transfer waits and says whether the break was among them;
// the others are dropped, since nothing in such a wait takes keys.
bool breakAmongKeys(tindre::platform::KeySource* keys) {
  bool breakTyped = false;
  while (const auto key = keys ? keys->takeKey() : std::nullopt) {
    breakTyped = breakTyped || tindre::meaningOfKey(*key).verb == tindre::EditVerb::Break;
  }
  return breakTyped;
}

}  // namespace

int main() {
  using namespace tindre;
  platform::posix::Host host;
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
  // The screen is brought up to date first: the wait may be long, and the typed line must show.
  host.breakDeviceWaitsWith(
      [&host, &screen] {
        screen.flush();
        return breakAmongKeys(host.keys());
      },
      [&programEnd] { programEnd.breakProgram(); });
  LineEntry entry(screen, keyboard, console, programEnd);
  PaletteEditor editor(screen, keyboard, entry, channels, programEnd);

  try {
    editor.run();
  } catch (const RunTimeError& failure) {
    setFloatingPointEnvironment();
    programEnd.reportFatal(failure);
  }
}
