// Start-up and the wiring: every component is built once here and handed what it uses.
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/summary.h"
#include "cli/batch_set.h"
#include "cli/colour_commands.h"
#include "cli/command_line.h"
#include "cli/diff_command.h"
#include "cli/find_command.h"
#include "cli/launch.h"
#include "cli/show_command.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/line_entry.h"
#include "console/text_screen.h"
#include "editor/colour_preview.h"
#include "editor/console_end_services.h"
#include "editor/editor_adapters.h"
#include "editor/palette_editor.h"
#include "files/file_channel.h"
#include "palette/colour_forms.h"
#include "palette/palette_table.h"
#include "picker/picker_image.h"
#include "picker/picker_session.h"
#include "picture/sprite.h"
#include "picture/sprite_source.h"
#include "platform/host.h"
#include "runtime/exit_status.h"
#include "runtime/message_catalogue.h"
#include "runtime/program_end.h"
#include "runtime/program_stop.h"
#include "runtime/start_up.h"
#include "text/message_text.h"
#include "text/standard_streams.h"

namespace {

// --sprite's pictures, read before the terminal is touched: one that cannot be taken ends the run
// here, named. With a folder, the first creature's own picture is read too, when it is known.
struct LoadedSprites {
  std::unique_ptr<tindre::picture::SpriteSource> source;  // none without --sprite
  bool refused = false;
};

LoadedSprites loadSprites(const tindre::cli::Invocation& invocation,
                          std::optional<std::int16_t> first) {
  using namespace tindre;
  if (!invocation.sprite) return {};
  auto opened = picture::SpriteFiles::open(*invocation.sprite);
  if (const auto* refusal = std::get_if<std::string>(&opened)) {
    text::complain(*refusal);
    return {nullptr, true};
  }
  auto source = std::move(std::get<std::unique_ptr<picture::SpriteSource>>(opened));
  if (first) {
    if (const picture::SpriteLookup lookup = source->spriteFor(*first); !lookup.problem.empty()) {
      text::complain(lookup.problem);
      return {nullptr, true};
    }
  }
  return {std::move(source)};
}

// The creature typed ahead, when it is a number.
std::optional<std::int16_t> firstCreature(const tindre::cli::Invocation& invocation) {
  const auto number = tindre::cli::BatchSet::creatureOf(invocation.creature.value_or("1"));
  if (const auto* creature = std::get_if<std::int16_t>(&number)) return *creature;
  return std::nullopt;
}

// --show FILE [CREATURES]: no terminal is set up for it.
int showRecords(const tindre::cli::Invocation& invocation) {
  tindre::cli::ShowArguments arguments;
  arguments.file = invocation.file.value_or("");
  if (invocation.creature) arguments.creatures = *invocation.creature;
  arguments.format = invocation.format.value_or(tindre::cli::ShowFormat::Text);
  arguments.scale = invocation.scale.value_or(1);
  // Each creature's picture of a folder is read as --show comes to it, before anything is printed.
  const LoadedSprites sprites = loadSprites(invocation, std::nullopt);
  if (sprites.refused) return tindre::exitStatus::failure;
  arguments.sprites = sprites.source.get();
  if (arguments.format != tindre::cli::ShowFormat::Text)
    tindre::platform::carryFileOnStandardOutput();
  const auto console = tindre::platform::makeConsoleServices();
  // A device that gives nothing waits, as in the editor, until a redirected input's break byte
  // or its end.
  const tindre::platform::BatchFiles host = tindre::platform::makeBatchFiles(
      [&console] {
        const std::optional<std::uint8_t> byte = console->readStandardInput();
        if (!byte) tindre::RunTimeError::raise(tindre::error::InputPastEndOfFile);
        return *byte == tindre::platform::control::CtrlC;
      },
      [] { tindre::ProgramStop::raiseBreak(); });
  return tindre::cli::ShowCommand::run(
      arguments, host.files,
      tindre::cli::ShowCommand::outputFor(*console, invocation.colours,
                                          tindre::text::writeStandardOutput,
                                          tindre::text::writeStandardError));
}

// The swatches of --show, --find and --diff: only on a terminal that shows colour.
tindre::cli::ShowOutput recordsOutput(const tindre::cli::Invocation& invocation,
                                      const tindre::platform::ConsoleServices& console) {
  return tindre::cli::ShowCommand::outputFor(console, invocation.colours,
                                             tindre::text::writeStandardOutput,
                                             tindre::text::writeStandardError);
}

// --find=COLOUR FILE [CREATURES]: the colour was checked with the command line.
int findColour(const tindre::cli::Invocation& invocation) {
  using namespace tindre;
  const auto typed = std::get<TypedColour>(ColourForms::read(*invocation.colour));
  if (typed.note) text::complain("--find: " + *typed.note);
  cli::FindArguments arguments;
  arguments.file = invocation.file.value_or("");
  arguments.creatures = invocation.creature;
  arguments.colour = *typed.value;
  arguments.near = invocation.near.value_or(0);
  arguments.format = invocation.format.value_or(cli::ShowFormat::Text);
  if (arguments.format != cli::ShowFormat::Text) platform::carryFileOnStandardOutput();
  const platform::BatchFiles host = platform::makeBatchFiles();
  const auto console = platform::makeConsoleServices();
  return cli::FindCommand::run(arguments, host.files, recordsOutput(invocation, *console));
}

// --diff FILE OTHER [CREATURES].
int diffImages(const tindre::cli::Invocation& invocation) {
  using namespace tindre;
  cli::DiffArguments arguments;
  arguments.file = invocation.file.value_or("");
  arguments.other = invocation.otherFile.value_or("");
  arguments.creatures = invocation.creature;
  arguments.format = invocation.format.value_or(cli::ShowFormat::Text);
  if (arguments.format != cli::ShowFormat::Text) platform::carryFileOnStandardOutput();
  const platform::BatchFiles host = platform::makeBatchFiles();
  const auto console = platform::makeConsoleServices();
  return cli::DiffCommand::run(arguments, host.files, recordsOutput(invocation, *console));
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

// The editor on the terminal, from the platform's start to the end sequence; the one way out is
// the exit status returned.
int runEditor(const tindre::cli::Invocation& invocation, const tindre::PastedCommand& undo) {
  using namespace tindre;
  // Without a creature typed ahead, the first is asked for at the prompt.
  const LoadedSprites sprites =
      loadSprites(invocation, invocation.creature ? firstCreature(invocation) : std::nullopt);
  if (sprites.refused) return exitStatus::failure;
  platform::Host host(invocation.colours, sprites.source != nullptr);
  if (const auto echo = no87Echo(host.console().environmentValue("NO87")))
    host.console().writeStandardOutput(*echo);
  setFloatingPointEnvironment();
  host.installEmergencyHandlers();
  EditorAdapters fromCommandLine(
      {invocation.file, invocation.creature, invocation.quiet, invocation.backup}, host.console(),
      host.keys());
  platform::ConsoleServices& console = fromCommandLine.console();
  console.switchBreakOff();
  fromCommandLine.onSignalLineChange(
      [&host](const platform::SignalLine& line) { host.prepareSignalLine(line); });

  TextScreen screen(host.display(), console);
  Keyboard keyboard(fromCommandLine.keys(), console, screen);
  // The end of a redirected input at a key wait is the program's normal end.
  keyboard.setEndOfInputHandler([] { ProgramStop::raiseEndOfInput(); });
  // A terminal that went away ends the run as at the end of the input, without a key wait.
  if (platform::KeySource* keys = host.keys())
    keys->setHangUpHandler([] { ProgramStop::raiseHangUp(); });
  // The screen is brought up to date first: the wait may be long, and the typed line must show.
  host.breakDeviceWaitsWith(
      [&host, &screen, &console] {
        screen.flush();
        if (host.keys()) return breakAmongKeys(host.keys());
        // A redirected input's byte is a key: the break, or dropped as keys are in such a wait.
        const std::optional<std::uint8_t> byte = console.readStandardInput();
        if (!byte) RunTimeError::raise(error::InputPastEndOfFile);
        return *byte == platform::control::CtrlC;
      },
      [] { ProgramStop::raiseBreak(); });
  LineEntry entry(screen, keyboard);
  FileChannel channels(host.files());
  PaletteTable table(channels, PaletteTable::imageChannel);
  fromCommandLine.attach(channels, table, host.files(), host.backupFiles());
  // The colours beside the grid observe the table and the typed line; the script knows nothing
  // of them.
  std::optional<ColourPreview> preview;
  if (platform::SidePanel* panel = host.sidePanel(); panel && invocation.preview) {
    PreviewPictures pictures;
    if (picture::SpriteSource* source = sprites.source.get()) {
      pictures = {host.pictureDisplay(), [source](std::int16_t creature, const RecordBytes& shown,
                                                  platform::PictureRoom room) {
                    return picture::looksOf(*source, creature, shown, room);
                  }};
    }
    preview.emplace(*panel, std::move(pictures));
    table.addObserver(*preview);
    entry.setLineObserver([&preview](std::string_view line) { preview->lineTyped(line); });
  }
  PaletteEditor editor(screen, keyboard, entry, channels, table);
  ConsoleEndServices endServices(screen, keyboard, channels, console);
  ProgramEnd programEnd(endServices);
  const int exitStatus = programEnd.run([&editor] { editor.run(); });
  // The terminal is given back by now, so the summary lands on the shell's screen.
  console.flushStandardOutput();
  host.forgetSignalLine();  // the ordinary summary says it, once
  fromCommandLine.writeSummary(programEnd.currentError(), undo);
  return exitStatus;
}

// How the picker shows colours on a display that reaches them so.
tindre::picker::ColourShowing showingFor(tindre::platform::CellDisplay::ColourReach reach) {
  using Reach = tindre::platform::CellDisplay::ColourReach;
  using tindre::picker::ColourShowing;
  return reach == Reach::Exact     ? ColourShowing::Exact
         : reach == Reach::Nearest ? ColourShowing::Approximate
                                   : ColourShowing::NumbersOnly;
}

// --pick FILE [CREATURE]: the picker on the terminal, the summary once it is given back. The image
// and the first record are checked before the terminal is touched.
int runPicker(const tindre::cli::Invocation& invocation, const tindre::PastedCommand& undo) {
  using namespace tindre;
  const LoadedSprites sprites = loadSprites(invocation, firstCreature(invocation));
  if (sprites.refused) return exitStatus::failure;
  platform::Host host(invocation.colours, sprites.source != nullptr);
  platform::CellDisplay* display = host.cellDisplay();
  if (!display || !host.keys()) {
    text::complain("--pick needs a terminal that can move its cursor, for its output and its keys");
    return exitStatus::usage;
  }
  setFloatingPointEnvironment();
  picker::PickerImage image(host.files(), host.backupFiles(), invocation.file.value_or(""),
                            invocation.backup);
  const std::string& file = *invocation.file;
  if (const auto problem = image.open()) {
    text::complain(file + ": " + *problem);
    return exitStatus::failure;
  }
  const auto creature =
      std::get<std::int16_t>(cli::BatchSet::creatureOf(invocation.creature.value_or("1")));
  auto record = image.read(creature);
  if (const auto* refusal = std::get_if<std::string>(&record)) {
    text::complain(file + ": " + *refusal);
    return exitStatus::failure;
  }
  host.installEmergencyHandlers();
  if (!invocation.quiet)
    image.onSignalLineChange(
        [&host](const platform::SignalLine& line) { host.prepareSignalLine(line); });
  // A terminal that went away ends the picker as it ends the editor: given back, no success.
  host.keys()->setHangUpHandler([] { ProgramStop::raiseHangUp(); });
  host.console().switchBreakOff();
  display->enterPicture();
  // The creature's two looks in the colours as they would be written, where it has a picture.
  picker::PickerPictures pictures;
  if (picture::SpriteSource* source = sprites.source.get()) {
    pictures = {host.pictureDisplay(),
                [source](std::int16_t shown, const RecordBytes& edited,
                         platform::PictureRoom room) {
                  return picture::looksOf(*source, shown, edited, room);
                }};
  }
  picker::PickerSession session(*display, *host.keys(), image,
                                {file, 0, showingFor(display->colourReach())},
                                std::move(pictures));
  host.afterResize([&session] { session.redraw(); });
  std::optional<std::string_view> endError;
  try {
    session.run(picker::freshState(creature, std::get<RecordBytes>(record)));
  } catch (const ProgramStop& stop) {
    if (stop.reason() != ProgramStop::Reason::HangUp) throw;
    endError = Summary::endMessage(error::TerminalClosed);
  }
  host.afterResize({});
  display->restore();
  host.console().restoreBreak();
  host.forgetSignalLine();  // the ordinary summary says it, once
  if (!invocation.quiet)
    for (const std::string& line : image.summaryLines(endError, undo))
      text::writeStandardError(line);
  return endError ? exitStatus::failure : exitStatus::success;
}

int runProgram(int argc, char** argv) {
  using namespace tindre;
  // The command line is settled before the terminal is touched. A name is never taken for another.
  const auto arguments = platform::commandLineArguments(argc, argv);
  if (!arguments) {
    text::writeStandardError("tindre: an argument is not valid Unicode\n");
    return exitStatus::failure;
  }
  // The program's name stays out.
  const std::vector<std::string_view> views(arguments->begin() + (arguments->empty() ? 0 : 1),
                                            arguments->end());
  const cli::ParsedCommandLine commandLine = cli::CommandLine::parse(views);
  if (const auto exitCode = cli::Launch::answerBeforeTerminal(commandLine)) return *exitCode;
  const cli::Invocation& invocation = std::get<cli::Invocation>(commandLine);
  const PastedCommand undo =
      PastedCommand::of(platform::pastedCommandShell(),
                        arguments->empty() ? "" : std::string_view(arguments->front()));
  switch (invocation.action) {
    case cli::Action::Set:
    case cli::Action::Rgb:
    case cli::Action::Load: {
      setFloatingPointEnvironment();
      // A write past a file-size limit then fails instead of killing the process, so a half
      // backup is removed and the full disk reported, as in the editor.
#ifdef SIGXFSZ
      std::signal(SIGXFSZ, SIG_IGN);
#endif
      const platform::BatchFiles host = platform::makeBatchFiles();
      if (invocation.action == cli::Action::Rgb)
        return cli::ColourCommands::runRgb(invocation, host.files, host.backups, undo);
      if (invocation.action == cli::Action::Load)
        return cli::ColourCommands::runLoad(invocation, host.files, host.backups, undo);
      return cli::BatchSet::run(invocation, host.files, host.backups, undo);
    }
    case cli::Action::Show:
      return showRecords(invocation);
    case cli::Action::Find:
      return findColour(invocation);
    case cli::Action::Diff:
      return diffImages(invocation);
    case cli::Action::Pick:
      return runPicker(invocation, undo);
    default:
      return runEditor(invocation, undo);
  }
}

// Memory ran out before the script began (once it runs, that is error 7 of the end sequence).
int failForWantOfMemory() {
  using namespace tindre;
  for (const auto text : ProgramEnd::lowLevelReport(message::StartUpOutOfMemory))
    platform::writeStandardOutputNow(text);
  return exitStatus::lowLevel;
}

}  // namespace

int main(int argc, char** argv) {
  tindre::platform::openClosedStandardDescriptors();
  const tindre::MemoryReserve reserve;
  if (!reserve.held()) return failForWantOfMemory();
  try {
    return runProgram(argc, argv);
  } catch (const std::bad_alloc&) {
    return failForWantOfMemory();
  }
}
