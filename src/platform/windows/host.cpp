// The real platform on Windows: the standard handles made safe, the seams chosen and built.
#include "platform/host.h"

#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <array>
#include <cstdio>

#include "platform/null_display.h"
#include "platform/vt/picture_kind.h"
#include "platform/vt/start_queries.h"
#include "platform/windows/console_display.h"
#include "platform/windows/console_key_source.h"
#include "platform/windows/console_restore.h"
#include "platform/windows/handle_writes.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_console_services.h"
#include "platform/windows/windows_file_system.h"

namespace tindre::platform {

using namespace windows;

namespace {

bool isMissing(HANDLE handle) {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

bool isConsoleOutput(HANDLE handle) {
  DWORD mode = 0;
  return !isMissing(handle) && GetConsoleMode(handle, &mode);
}

bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wideOfUtf8(path).value_or(L"").c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void openClosedStandardDescriptors() {
  constexpr std::array<DWORD, 3> standard = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD which : standard) {
    if (!isMissing(GetStdHandle(which))) continue;
    const DWORD access = which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    HANDLE null = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!isMissing(null)) SetStdHandle(which, null);
  }
}

void carryFileOnStandardOutput() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

void writeStandardOutputNow(std::string_view bytes) {
  writeAllTo(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

// The narrow argv is the ANSI code page's best fit ("ő" as "o"): the UTF-16 command line is
// taken instead, split as the C run-time splits it.
std::optional<std::vector<std::string>> commandLineArguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> arguments(std::in_place);
  for (int k = 0; k < count && arguments; ++k) {
    if (auto utf8 = utf8Of(wide[k])) {
      arguments->push_back(std::move(*utf8));
    } else {
      arguments.reset();
    }
  }
  LocalFree(wide);
  return arguments;
}

CommandShell pastedCommandShell() {
  return CommandShell::Cmd;
}

HostFileCheck checkHostFile(const std::string& path) {
  WindowsFileSystem files;
  FileName name;
  name.hostPath = path;
  const auto opened = files.open(name, AccessCode::ReadOnly);
  if (!opened.failure) return {std::nullopt, files.isCharacterDevice(opened.value)};
  switch (*opened.failure) {
    case FileFailure::FileNotFound:
      return {"No such file or directory", false};
    case FileFailure::PathNotFound:
      return {"Not a directory", false};
    case FileFailure::AccessDenied:  // a folder too: Windows opens none this way
      return {isFolder(path) ? "Is a directory" : "Permission denied", false};
    case FileFailure::Other:
      return {"Not a regular file", false};
    default:
      return {"Permission denied", false};
  }
}

BatchFiles makeBatchFiles() {
  auto files = std::make_shared<WindowsFileSystem>();
  return {files, *files, *files};
}

BatchFiles makeBatchFiles(std::function<bool()> breakTyped, std::function<void()> onBreak) {
  auto files = std::make_shared<WindowsFileSystem>();
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!isMissing(input) && !GetConsoleMode(input, &mode)) {
    files->breakDeviceWaitsWith(input, std::move(breakTyped), std::move(onBreak));
  }
  return {files, *files, *files};
}

std::unique_ptr<ConsoleServices> makeConsoleServices() {
  return std::make_unique<WindowsConsoleServices>();
}

// The display is the console on standard output when it is one, else the process's console when
// it has one, else a display that shows nothing. Keys come from the console when standard input is
// one; otherwise standard input is read as bytes.
// With pictures the console is asked, once its keys are taken, how it can draw them.
struct Host::Parts {
  Parts(std::optional<vt::ColourDepth> colours, bool pictures);
  ~Parts();
  void redrawAfterResize();
  void askForPictures();

  std::function<void()> afterResize;  // a view's own redraw, before the flush

  std::unique_ptr<WindowsConsoleServices> console;
  std::unique_ptr<WindowsFileSystem> files;
  std::unique_ptr<Display> display;
  ConsoleDisplay* consoleDisplay = nullptr;  // the display when it is the console
  HANDLE ownedOutput = INVALID_HANDLE_VALUE;
  HANDLE displayOutput = nullptr;  // the console output the display draws on
  std::unique_ptr<ConsoleKeySource> keys;
  vt::EnvironmentLookup environment;
  vt::ColourDepth depth = vt::ColourDepth::TrueColour;
};

Host::Parts::Parts(std::optional<vt::ColourDepth> colours, bool pictures)
    : console(std::make_unique<WindowsConsoleServices>()),
      files(std::make_unique<WindowsFileSystem>()),
      environment([this](std::string_view name) { return console->environmentValue(name); }) {
  HANDLE output = console->outputHandle();
  if (!isConsoleOutput(output)) {
    // Standard output is redirected: the picture goes to the process's console, when it has one.
    ownedOutput = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    output = isConsoleOutput(ownedOutput) ? ownedOutput : nullptr;
  }
  if (output != nullptr) {
    const vt::DisplayColours shownColours =
        consoleColours(colours, console->environmentValue("NO_COLOR"));
    depth = shownColours.depth;
    auto shown = std::make_unique<ConsoleDisplay>(output, shownColours);
    consoleDisplay = shown.get();
    displayOutput = output;
    display = std::move(shown);
  } else {
    display = std::make_unique<NullDisplay>();
  }
  if (console->standardInputIsConsole()) {
    keys =
        std::make_unique<ConsoleKeySource>(console->inputHandle(), [this] { redrawAfterResize(); });
  }
  if (!pictures || !consoleDisplay) return;
  // What is known before any answer; the console's answers may make it better.
  consoleDisplay->usePictures(vt::decidePictureKind(depth, environment, {}));
  // Asked only where an answer can change the choice: not without colour, nor inside a
  // multiplexer. The answers come as input, read with the keys once break checking is off.
  if (keys &&
      vt::decidePictureKind(depth, environment, {true, true}) != consoleDisplay->pictureKind()) {
    console->whenBreakOff([this] { askForPictures(); });
  }
}

void Host::Parts::askForPictures() {
  // The first screen waits for the answers, at most the bound, as on a POSIX terminal. Only in
  // 24-bit colour are the cells drawn in palette entries at all. The console tells no cell's
  // pixels of its own: the terminal is asked for them, for a picture drawn as pixels.
  const vt::StartQuestions asked{.graphics = true,
                                 .pictureEntries = depth == vt::ColourDepth::TrueColour,
                                 .cellPixels = true};
  const auto replies = keys->askAtStart(displayOutput, asked, vt::startAnswerBound);
  if (!replies) return;
  consoleDisplay->takeStartAnswers(*replies, asked, environment);
  // Told late, however late (over a slow link the answers come after the bound), a picture
  // already drawn is drawn again the way they allow; the entries' colours as told are put back
  // on every way out with the rest of the display.
  keys->onLateAnswers([this, asked](const vt::KeyDecoder::Replies& told) {
    const vt::EncodedDisplay::AnswersTaken taken =
        consoleDisplay->takeStartAnswers(told, asked, environment);
    if (taken.roomChanged && afterResize) afterResize();
    if (taken.changed) consoleDisplay->flush();
  });
}

Host::Parts::~Parts() {
  // The picture is given back before the handle it is drawn on goes.
  display.reset();
  if (!isMissing(ownedOutput)) CloseHandle(ownedOutput);
}

void Host::Parts::redrawAfterResize() {
  if (!consoleDisplay) return;
  consoleDisplay->handleResize();
  if (afterResize) afterResize();
  consoleDisplay->flush();
}

Host::Host(std::optional<vt::ColourDepth> colours, bool pictures)
    : parts_(std::make_unique<Parts>(colours, pictures)) {}

Host::~Host() = default;

ConsoleServices& Host::console() {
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
  return parts_->consoleDisplay;
}
CellDisplay* Host::cellDisplay() {
  return parts_->consoleDisplay;
}
PictureDisplay* Host::pictureDisplay() {
  return parts_->consoleDisplay;
}
void Host::afterResize(std::function<void()> redraw) {
  parts_->afterResize = std::move(redraw);
}

void Host::installEmergencyHandlers() {
  // The console window closing is seen by the control handlers; a crash by this filter.
  putBackConsoleModesOnCrash();
}

void Host::prepareSignalLine(const SignalLine& line) {
  rememberSignalLine(line.beforeCause, line.afterCause);
}

void Host::forgetSignalLine() {
  windows::forgetSignalLine();
}

void Host::breakDeviceWaitsWith(std::function<bool()> breakTyped, std::function<void()> onBreak) {
  // Keys come from the console, or as the bytes of a redirected standard input.
  parts_->files->breakDeviceWaitsWith(parts_->console->inputHandle(), std::move(breakTyped),
                                      std::move(onBreak));
}

}  // namespace tindre::platform
