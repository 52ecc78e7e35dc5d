#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backup_files.h"
#include "platform/cell_display.h"
#include "platform/command_shell.h"
#include "platform/console_services.h"
#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/key_source.h"
#include "platform/picture_display.h"
#include "platform/side_panel.h"
#include "platform/signal_line.h"

// The one contract both platforms honour: the build compiles one platform folder, whose host.cpp
// defines what is declared here (a member it lacks, or defines otherwise, fails the build).
namespace tindre::platform {

namespace vt {
enum class ColourDepth;  // platform/vt/colour_depth.h
}

// Puts the null device on each standard handle that is missing, so that no file the program opens
// later lands there and nothing written or read there goes astray. The first thing the program
// does.
void openClosedStandardDescriptors();

// From here on standard output carries a file's bytes as they are, while it carries a file format
// (a palette, a picture): on Windows the C library's text mode would put a CR before each LF, and
// the JASC palette's own CR LF would come out as CR CR LF.
void carryFileOnStandardOutput();

// Bytes straight to standard output, for a report before any service is built.
void writeStandardOutputNow(std::string_view bytes);

// The command line's arguments in UTF-8, the program's name first; on Windows from the UTF-16
// command line, never through a narrow code page. Nothing when one cannot be represented.
std::optional<std::vector<std::string>> commandLineArguments(int argc, char** argv);

// What the host says of a file the command line names.
struct HostFileCheck {
  // Why it cannot hold an image, in the host's words ("No such file or directory"); nothing when
  // it can.
  std::optional<std::string> problem;
  bool isDevice = false;  // a character device, which has no content to back up
};
HostFileCheck checkHostFile(const std::string& path);

// The services of a batch command, which sets up no terminal: one host file system, seen as the
// channels' and as the backup's, and the console services.
struct BatchFiles {
  std::shared_ptr<void> owner;
  FileSystem& files;
  BackupFiles& backups;
};
BatchFiles makeBatchFiles();
// The same, for a command that reads a device as it reads a file (--show): a transfer that has to
// wait also ends, as the editor's does, when a redirected standard input brings its bytes or
// ends. breakTyped takes a byte and says whether it was the break, onBreak then ends the command;
// on a terminal the break is the terminal's own.
BatchFiles makeBatchFiles(std::function<bool()> breakTyped, std::function<void()> onBreak);
std::unique_ptr<ConsoleServices> makeConsoleServices();

// The real platform, chosen once at start-up: the display, the keys, the files and the console
// services, and the emergency ways out that give the terminal or console back.
class Host {
 public:
  // The colour depth asked for on the command line; nothing takes what the host promises.
  // With pictures, the terminal is also asked how it draws them (in the start-up wait).
  explicit Host(std::optional<vt::ColourDepth> colours = std::nullopt, bool pictures = false);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  ConsoleServices& console();
  Display& display();
  // The columns beside the grid; null when the display is no terminal or console.
  SidePanel* sidePanel();
  // The terminal or console as a picture of cells for a view beside the editor; null when the
  // display is neither, or cannot address its cursor (line mode).
  CellDisplay* cellDisplay();
  // The same display, for a picture over its cells; null where cellDisplay is.
  PictureDisplay* pictureDisplay();
  // Called after a resize has been learnt, before the display is flushed: a view lays itself out
  // again and draws. An empty function stops it.
  void afterResize(std::function<void()> redraw);
  // Null when standard input is not the keyboard.
  KeySource* keys();
  FileSystem& files();
  BackupFiles& backupFiles();
  void installEmergencyHandlers();
  // The summary line a signal (or the console's end, or a crash) that ends the run writes once the
  // terminal is given back, its cause between the two parts; forgotten once the ordinary end
  // writes its own.
  void prepareSignalLine(const SignalLine& line);
  void forgetSignalLine();
  // A device transfer that has to wait also watches the keyboard: breakTyped takes the keys that
  // came in and says whether the break was among them, onBreak then ends the program. With
  // standard input redirected (POSIX), it is asked once bytes of that input came in: it takes
  // one, and the input's end or its break byte ends the wait as it would end a key wait.
  void breakDeviceWaitsWith(std::function<bool()> breakTyped, std::function<void()> onBreak);

 private:
  struct Parts;  // each platform's own
  std::unique_ptr<Parts> parts_;
};

}  // namespace tindre::platform
