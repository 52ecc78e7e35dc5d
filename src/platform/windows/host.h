#pragma once

#include <memory>

#include "platform/console_services.h"
#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/key_source.h"

namespace tindre::platform::windows {

class ConsoleKeySource;
class WindowsConsoleServices;
class WindowsFileSystem;

// The real platform on Windows, chosen once at start-up. Keys come from the console when standard
// input is one; otherwise standard input is read as bytes. The display shows nothing: the console
// in VT mode is not drawn on yet.
class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  ConsoleServices& console();
  Display& display() { return *display_; }
  // Null when standard input is not the console.
  KeySource* keys();
  FileSystem& files();
  void installEmergencyHandlers();

 private:
  std::unique_ptr<WindowsConsoleServices> console_;
  std::unique_ptr<WindowsFileSystem> files_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<ConsoleKeySource> keys_;
};

}  // namespace tindre::platform::windows
