#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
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
#include "platform/vt/screen_encoder.h"

namespace tindre::platform::windows {

// Puts the null device in place of each standard handle that is missing, so that nothing the
// program writes or reads there goes astray. The first thing the program does.
void openClosedStandardDescriptors();

// Bytes straight to standard output, for a report before any service is built.
void writeStandardOutputNow(std::string_view bytes);

// The colours of the grid on the console: the depth asked for, else none when NO_COLOR is set and
// not empty, else 24-bit colour, which every console with VT mode shows.
vt::DisplayColours consoleColours(std::optional<vt::ColourDepth> asked,
                                  const std::optional<std::string>& noColor);

class ConsoleDisplay;
class ConsoleKeySource;
class WindowsConsoleServices;
class WindowsFileSystem;

// The real platform on Windows, chosen once at start-up. The display is the console on standard
// output when it is one, else the process's console when it has one, else a display that shows
// nothing. Keys come from the console when standard input is one; otherwise standard input is
// read as bytes.
class Host {
 public:
  // The colour depth asked for on the command line; nothing takes the console's own.
  explicit Host(std::optional<vt::ColourDepth> colours = std::nullopt);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  ConsoleServices& console();
  Display& display() { return *display_; }
  // Null when standard input is not the console.
  KeySource* keys();
  FileSystem& files();
  BackupFiles& backupFiles();
  // What shows beside the grid: the console's display; null when the display is no console.
  SidePanel* sidePanel();
  // The console as a picture of cells for a view beside the editor; null without a console
  // display.
  CellDisplay* cellDisplay();
  // Called after a resize has been learnt, before the display is flushed.
  void afterResize(std::function<void()> redraw) { afterResize_ = std::move(redraw); }
  void installEmergencyHandlers();
  // The summary line the console's end or a crash writes once the console is put back, what
  // ended the run between the two parts; forgotten once the ordinary end writes its own.
  void prepareFarewell(const FarewellLine& line);
  void forgetFarewell();
  // Device transfers on Windows block in the transfer itself and are not watched together with
  // the keyboard, so there is no wait for the break to end: this keeps nothing, and the break is
  // read once the transfer returns.
  void breakDeviceWaitsWith(std::function<bool()> breakTyped, std::function<void()> onBreak);

 private:
  void redrawAfterResize();

  std::function<void()> afterResize_;

  std::unique_ptr<WindowsConsoleServices> console_;
  std::unique_ptr<WindowsFileSystem> files_;
  std::unique_ptr<Display> display_;
  ConsoleDisplay* consoleDisplay_ = nullptr;  // the display when it is the console
  HANDLE ownedOutput_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<ConsoleKeySource> keys_;
};

}  // namespace tindre::platform::windows
