// Start-up and the wiring: every component is built once here and handed what it uses.
#include <cfenv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/show_command.h"
#include "console/keyboard.h"
#include "console/line_entry.h"
#include "console/text_screen.h"
#include "editor/palette_editor.h"
#include "files/file_channel.h"
#include "platform/posix/host.h"
#include "platform/posix/posix_console_services.h"
#include "platform/posix/posix_file_system.h"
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

// --show FILE [CREATURES], with --json anywhere after it. No terminal is set up for it.
int showFromCommandLine(int argc, char** argv) {
  tindre::ShowArguments arguments;
  std::vector<std::string> operands;
  for (int i = 2; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--json") {
      arguments.json = true;
    } else {
      operands.emplace_back(argv[i]);
    }
  }
  if (operands.empty() || operands.size() > 2) {
    std::cerr << "tindre: --show takes FILE and an optional CREATURES (try 'tindre --help')\n";
    return tindre::ShowCommand::usageError;
  }
  arguments.file = operands[0];
  if (operands.size() == 2) arguments.creatures = operands[1];
  tindre::platform::posix::PosixFileSystem files;
  const tindre::platform::posix::PosixConsoleServices console;
  return tindre::ShowCommand::run(
      arguments, files, {std::cout, std::cerr, tindre::ShowCommand::showsColour(console)});
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tindre;
  if (argc > 1 && std::string_view(argv[1]) == "--show") return showFromCommandLine(argc, argv);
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
  LineEntry entry(screen, keyboard, console, programEnd);
  PaletteEditor editor(screen, keyboard, entry, channels, programEnd);

  try {
    editor.run();
  } catch (const RunTimeError& failure) {
    setFloatingPointEnvironment();
    programEnd.reportFatal(failure);
  }
}
