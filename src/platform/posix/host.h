#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/backup_files.h"
#include "platform/cell_display.h"
#include "platform/console_services.h"
#include "platform/display.h"
#include "platform/farewell_line.h"
#include "platform/file_system.h"
#include "platform/key_source.h"
#include "platform/side_panel.h"
#include "platform/vt/colour_depth.h"

namespace tindre::platform::posix {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the program
// opens later can land on a standard descriptor. The first thing the program does.
void openClosedStandardDescriptors();

// Bytes straight to standard output, for a report before any service is built.
void writeStandardOutputNow(std::string_view bytes);

class BreakableWait;
class LineModeConsole;
class PosixConsoleServices;
class PosixFileSystem;
class RedirectedInputWait;
class TerminalDisplay;
class TerminalKeySource;

// The real platform, chosen once at start-up. The display is the terminal on standard output when
// it is one, else the controlling terminal when it opens, else a display that shows nothing. Keys
// come from standard input when it is a terminal; otherwise standard input is read as bytes, and
// a display on a terminal is flushed before each wait for them and redrawn after a resize. A
// terminal that cannot address the cursor gets line mode instead of the grid: standard output
// written to it as to a file, with the echo of the typing in line.
// The terminal's colours are the ones asked for, or else what the environment promises.
class Host {
 public:
  explicit Host(std::optional<vt::ColourDepth> colours = std::nullopt);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  ConsoleServices& console();
  Display& display() { return *display_; }
  // The columns beside the grid; null when the display is no terminal.
  SidePanel* sidePanel();
  // The terminal as a picture of cells for a view beside the editor; null when the display is no
  // terminal that can address its cursor (line mode, or none).
  CellDisplay* cellDisplay();
  // Called after a resize has been learnt, before the display is flushed: a view lays itself out
  // again and draws.
  void afterResize(std::function<void()> redraw) { afterResize_ = std::move(redraw); }
  // Null when standard input is not a terminal.
  KeySource* keys();
  FileSystem& files();
  BackupFiles& backupFiles();
  void installEmergencyHandlers();
  // The summary line a signal that ends the run writes once the terminal is given back, its
  // name between the two parts; forgotten once the ordinary end writes its own.
  void prepareFarewell(const FarewellLine& line);
  void forgetFarewell();
  // A device transfer that has to wait also watches the keyboard: breakTyped takes the keys that
  // came in and says whether the break was among them, onBreak then ends the program.
  void breakDeviceWaitsWith(std::function<bool()> breakTyped, std::function<void()> onBreak);

 private:
  void useLineMode();
  void redrawAfterResize();

  std::unique_ptr<PosixConsoleServices> console_;
  std::unique_ptr<LineModeConsole> lineConsole_;  // over console_, in line mode on standard output
  std::unique_ptr<PosixFileSystem> files_;
  std::unique_ptr<Display> display_;
  TerminalDisplay* terminal_ = nullptr;  // the display when it is a terminal
  int displayFd_ = -1;
  bool ownsDisplayFd_ = false;
  std::unique_ptr<TerminalKeySource> keys_;
  std::unique_ptr<BreakableWait> deviceWait_;
  std::unique_ptr<RedirectedInputWait> inputWait_;
  std::function<void()> afterResize_;
};

}  // namespace tindre::platform::posix
