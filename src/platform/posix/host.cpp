// The real platform: the standard descriptors made safe, the seams chosen and built, and what
// ties the terminal's display and keys together.
#include "platform/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/null_display.h"
#include "platform/posix/breakable_wait.h"
#include "platform/posix/descriptor_writes.h"
#include "platform/posix/emergency_restore.h"
#include "platform/posix/line_mode_console.h"
#include "platform/posix/posix_console_services.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/redirected_input_wait.h"
#include "platform/posix/resize_watch.h"
#include "platform/posix/terminal_description.h"
#include "platform/posix/terminal_display.h"
#include "platform/posix/terminal_key_source.h"
#include "platform/vt/colour_depth.h"
#include "platform/vt/key_decoder.h"
#include "platform/vt/line_mode_display.h"
#include "platform/vt/picture_kind.h"
#include "platform/vt/start_queries.h"
#include "platform/vt/terminal_traits.h"

namespace tindre::platform {

using namespace posix;

void openClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free descriptor, which is this one: the lower ones are open by now.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void carryFileOnStandardOutput() {
  // A POSIX stream carries its bytes as they are.
}

void writeStandardOutputNow(std::string_view bytes) {
  writeAll(STDOUT_FILENO, bytes);
}

std::optional<std::vector<std::string>> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);  // bytes, as the host keeps names
}

CommandShell pastedCommandShell() {
  return CommandShell::Posix;
}

HostFileCheck checkHostFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {std::strerror(errno), false};
  if (S_ISREG(status.st_mode)) return {};
  if (S_ISCHR(status.st_mode)) return {std::nullopt, true};
  if (S_ISDIR(status.st_mode)) return {std::strerror(EISDIR), false};
  return {"Not a regular file", false};
}

BatchFiles makeBatchFiles() {
  auto files = std::make_shared<PosixFileSystem>();
  return {files, *files, *files};
}

BatchFiles makeBatchFiles(std::function<bool()> breakTyped, std::function<void()> onBreak) {
  struct Breakable {
    PosixFileSystem files;
    std::unique_ptr<BreakableWait> wait;
  };
  auto held = std::make_shared<Breakable>();
  if (!isatty(STDIN_FILENO)) {
    // Asked only once bytes came in: before that, a read of the input would wait on it instead.
    held->wait = std::make_unique<BreakableWait>(STDIN_FILENO, std::move(breakTyped),
                                                 std::move(onBreak), false);
    held->files.setDeviceWait(held->wait.get());
  }
  return {held, held->files, held->files};
}

std::unique_ptr<ConsoleServices> makeConsoleServices() {
  return std::make_unique<PosixConsoleServices>();
}

// A terminal that cannot address the cursor gets line mode instead of the grid: standard output
// written to it as to a file, with the echo of the typing in line. The display is the terminal on
// standard output when it is one, else the controlling terminal when it opens, else a display that
// shows nothing. Keys come from standard input when it is a terminal; otherwise standard input is
// read as bytes, and a display on a terminal is flushed before each wait for them and redrawn
// after a resize. The terminal's colours are the ones asked for, or else what the environment
// promises.
struct Host::Parts {
  Parts(std::optional<vt::ColourDepth> colours, bool pictures);
  ~Parts();
  void useLineMode();
  void redrawAfterResize();
  void tookRawInput(std::size_t cooked);

  std::function<void()> afterResize;  // a view's own redraw, before the flush

  std::unique_ptr<PosixConsoleServices> console;
  std::unique_ptr<LineModeConsole> lineConsole;  // over console, in line mode on standard output
  int lineRetakesSeen = 0;  // the terminal's retakes after stops that line mode has answered
  std::unique_ptr<PosixFileSystem> files;
  std::unique_ptr<Display> display;
  TerminalDisplay* terminal = nullptr;  // the display when it is a terminal
  int displayFd = -1;
  bool ownsDisplayFd = false;
  std::unique_ptr<TerminalKeySource> keys;
  std::unique_ptr<BreakableWait> deviceWait;
  std::unique_ptr<RedirectedInputWait> inputWait;
  // Whether the terminal is to be asked for the kitty keyboard protocol once its input is raw,
  // and what in the same wait for a picture: how it draws pictures, the colours of the palette
  // entries a picture drawn as cells would take, its cell's pixels.
  bool asksKeyboardProtocol = false;
  vt::StartQuestions picturesAsked;
  std::function<std::optional<std::string>(std::string_view)> environment;
  vt::ColourDepth depth = vt::ColourDepth::TrueColour;
};

Host::Parts::Parts(std::optional<vt::ColourDepth> colours, bool pictures)
    : console(std::make_unique<PosixConsoleServices>(
          [this](std::size_t cooked) { tookRawInput(cooked); })),
      files(std::make_unique<PosixFileSystem>()) {
  if (console->standardOutputIsConsole()) {
    displayFd = STDOUT_FILENO;
  } else {
    displayFd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ownsDisplayFd = displayFd >= 0;
  }
  const auto environment = [this](std::string_view name) {
    return console->environmentValue(name);
  };
  const std::optional<std::string> term = environment("TERM");
  const vt::TerminalProfile profile = vt::decideTerminalProfile(
      colours, environment, term ? readTerminalDescription(*term) : std::nullopt);
  this->environment = environment;
  depth = profile.colours.depth;
  if (displayFd >= 0 && profile.lineMode) {
    useLineMode();
  } else if (displayFd >= 0) {
    auto shown = std::make_unique<TerminalDisplay>(displayFd, profile.colours, profile.traits);
    terminal = shown.get();
    display = std::move(shown);
  } else {
    display = std::make_unique<NullDisplay>();
  }
  if (console->standardInputIsConsole()) {
    // Line mode on standard output is woken too: a continue after a stop shows its line again.
    const int wakeFd = terminal || lineConsole ? resizeWatchFd() : -1;
    // Over a slow link the bytes of one key may come further apart than the default Esc time.
    const std::optional<std::string> escapeTime = environment("TINDRE_ESC_MS");
    keys = std::make_unique<TerminalKeySource>(
        STDIN_FILENO, wakeFd, [this] { redrawAfterResize(); },
        vt::KeyDecoder::escapeTimeFrom(escapeTime ? std::optional<std::string_view>(*escapeTime)
                                                  : std::nullopt));
    // Terminals without an alternate screen (the Linux console, DEC's) predate the protocol, and
    // a multiplexer answers for itself.
    asksKeyboardProtocol =
        terminal && profile.traits.alternateScreen && !vt::insideMultiplexer(environment);
    picturesAsked.graphics = asksKeyboardProtocol && pictures;
    // Only in 24-bit colour are the cells drawn in entries at all.
    picturesAsked.pictureEntries =
        picturesAsked.graphics && depth == vt::ColourDepth::TrueColour;
  } else if (terminal) {
    // A script feeds the keys while someone watches the terminal.
    inputWait = std::make_unique<RedirectedInputWait>(
        STDIN_FILENO, resizeWatchFd(), [this] { terminal->flush(); },
        [this] { redrawAfterResize(); });
    console->setInputWait([wait = inputWait.get()] { wait->awaitReadable(); });
  }
  // What is known before any answer; the terminal's answers may make it better.
  // The cells take palette entries only once the terminal has told their colours.
  if (terminal) terminal->usePictures(vt::decidePictureKind(depth, environment, {}));
}

Host::Parts::~Parts() {
  // The key source goes before the console services, which give the terminal back last.
  if (keys) keys->awaitStartAnswers();
  console->beforeGivingBack({});
  if (ownsDisplayFd) close(displayFd);
}

void Host::Parts::useLineMode() {
  if (displayFd == STDOUT_FILENO) {
    lineConsole = std::make_unique<LineModeConsole>(*console);
    display = std::make_unique<vt::LineModeDisplay>(
        [this](std::string_view bytes) { lineConsole->writeStandardOutput(bytes); }, true);
  } else {
    // Standard output goes elsewhere: the controlling terminal shows the typing alone.
    display = std::make_unique<vt::LineModeDisplay>(
        [fd = displayFd](std::string_view bytes) { writeAll(fd, bytes); }, false);
  }
}

void Host::Parts::tookRawInput(std::size_t cooked) {
  if (!keys) return;
  if (cooked > 0) keys->typedWhileCooked(cooked);
  // Asked once, as the input becomes raw. Nothing of the grid's first screen depends on the
  // keyboard protocol: it is pushed once the answer is read, with the keys, however late.
  if (!std::exchange(asksKeyboardProtocol, false)) return;
  keys->onStartAnswers([this] {
    // However late (over a slow link the answers come after the bound): a picture already drawn
    // is drawn again the way the answers allow.
    const vt::EncodedDisplay::AnswersTaken taken =
        terminal->takeStartAnswers(keys->replies(), picturesAsked, environment);
    const bool protocol = keys->replies().keyboardProtocol;
    if (!protocol && !taken.changed) return;
    if (protocol) terminal->useKeyboardProtocol();
    if (taken.roomChanged && afterResize) afterResize();
    terminal->flush();  // the push, the entries, or the picture drawn anew
  });
  // Answers still on their way when the terminal is given back would reach the shell.
  console->beforeGivingBack([this] { keys->awaitStartAnswers(); });
  // A picture drawn as pixels is fitted to the cell: where the window's size tells no pixels,
  // the terminal is asked in the same wait.
  picturesAsked.cellPixels = picturesAsked.graphics && !terminal->windowTellsCellPixels();
  if (!keys->sendStartQueries(displayFd, vt::startAnswerBound, picturesAsked)) return;
  // The picture is drawn the way the answer allows: the first screen waits for it, at most the
  // bound. (Another answer that the first screen needs is waited for here too.)
  if (picturesAsked.graphics) {
    keys->awaitStartAnswers();
    terminal->takeStartAnswers(keys->replies(), picturesAsked, environment);
  }
}

void Host::Parts::redrawAfterResize() {
  drainResizeWatch();
  if (!terminal) {
    // Line mode has no screen to draw again; after a stop and continue its line is shown again.
    if (lineConsole && std::exchange(lineRetakesSeen, terminalRetakes()) != terminalRetakes()) {
      lineConsole->showLineAgain();
    }
    return;
  }
  terminal->handleResize();
  if (afterResize) afterResize();
  terminal->flush();
}

Host::Host(std::optional<vt::ColourDepth> colours, bool pictures)
    : parts_(std::make_unique<Parts>(colours, pictures)) {}

Host::~Host() = default;

ConsoleServices& Host::console() {
  if (parts_->lineConsole) return *parts_->lineConsole;
  return *parts_->console;
}
Display& Host::display() {
  return *parts_->display;
}
KeySource* Host::keys() {
  return parts_->keys.get();
}
FileSystem& Host::files() {
  return *parts_->files;
}
BackupFiles& Host::backupFiles() {
  return *parts_->files;
}
SidePanel* Host::sidePanel() {
  return parts_->terminal;
}
CellDisplay* Host::cellDisplay() {
  return parts_->terminal;
}
PictureDisplay* Host::pictureDisplay() {
  return parts_->terminal;
}
void Host::afterResize(std::function<void()> redraw) {
  parts_->afterResize = std::move(redraw);
}

void Host::installEmergencyHandlers() {
  posix::installEmergencyHandlers();
}

void Host::prepareSignalLine(const SignalLine& line) {
  rememberSignalLine(line.beforeCause, line.afterCause);
}

void Host::forgetSignalLine() {
  posix::forgetSignalLine();
}

void Host::breakDeviceWaitsWith(std::function<bool()> breakTyped, std::function<void()> onBreak) {
  // Keys come from the terminal's key source, or as the bytes of a redirected standard input;
  // either way standard input is what wakes the wait.
  parts_->deviceWait = std::make_unique<BreakableWait>(STDIN_FILENO, std::move(breakTyped),
                                                       std::move(onBreak), parts_->keys != nullptr);
  parts_->files->setDeviceWait(parts_->deviceWait.get());
}

}  // namespace tindre::platform
