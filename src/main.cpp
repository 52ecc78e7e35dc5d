// Start-up and the wiring: every component is built once here and handed what it uses.
#include <cfenv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_set.h"
#include "cli/command_line.h"
#include "cli/launch.h"
#include "cli/show_command.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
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

// --show FILE [CREATURES]: no terminal is set up for it.
int showRecords(const tindre::cli::Invocation& invocation) {
  tindre::ShowArguments arguments;
  arguments.file = invocation.file.value_or("");
  if (invocation.creature) arguments.creatures = *invocation.creature;
  arguments.json = invocation.json;
  tindre::platform::posix::PosixFileSystem files;
  const tindre::platform::posix::PosixConsoleServices console;
  return tindre::ShowCommand::run(
      arguments, files, {std::cout, std::cerr, tindre::ShowCommand::showsColour(console)});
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

int main(int argc, char** argv) {
  using namespace tindre;
  // The command line is settled before the terminal is touched.
  const cli::ParsedCommandLine commandLine = cli::CommandLine::parse(argc, argv);
  if (const auto exitCode = cli::Launch::answerBeforeTerminal(commandLine)) return *exitCode;
  const cli::Invocation& invocation = std::get<cli::Invocation>(commandLine);
  if (invocation.action == cli::Action::Set) {
    setFloatingPointEnvironment();
    platform::posix::PosixFileSystem files;
    return cli::BatchSet::run(invocation, files);
  }
  if (invocation.action == cli::Action::Show) return showRecords(invocation);
  platform::posix::Host host;
  echoNo87(host.console());
  setFloatingPointEnvironment();
  host.installEmergencyHandlers();
  cli::EditSession session(invocation, host.console(), host.keys(), host.files());
  platform::ConsoleServices& console = session.console();
  console.switchBreakOff();

  TextScreen screen(host.display(), console);
  Keyboard keyboard(session.keys(), console, screen);
  FileChannel channels(session.files());
  ProgramEnd programEnd(screen, keyboard, channels, console);
  session.setEndCause([&programEnd] { return programEnd.currentError(); });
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
