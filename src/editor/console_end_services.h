#pragma once

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "files/file_channel.h"
#include "platform/console_services.h"
#include "runtime/end_services.h"

namespace tindre {

// The end sequence's services over the program's own components: the channels are closed through
// the file channel, the report is written by the text screen, the key is awaited through the
// keyboard, and the pause and the break setting are the console's.
class ConsoleEndServices : public EndServices {
 public:
  ConsoleEndServices(TextScreen& screen, Keyboard& keyboard, FileChannel& channels,
                     platform::ConsoleServices& console);

  void closeChannels() override;
  void writeText(std::string_view text) override;
  void newLine() override;
  void dropEntryCursor() override;
  void flush() override;
  bool keyWaitPossible() const override;
  void pause(std::chrono::milliseconds duration) override;
  void discardTypedAhead() override;
  void waitForKey() override;
  void restoreDisplay() override;
  void restoreBreak() override;

 private:
  TextScreen& screen_;
  Keyboard& keyboard_;
  FileChannel& channels_;
  platform::ConsoleServices& console_;
};

}  // namespace tindre
