#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/command_shell.h"

namespace tindre {

using platform::CommandShell;

// Whom the undo line is written for: the shell it is pasted into, and the program it names.
struct PastedCommand {
  CommandShell shell = CommandShell::Posix;
  std::string program = "tindre";

  // The program as it was invoked where that names a folder (`build/tindre`, run where the plain
  // name may be on no path), the plain name otherwise.
  static PastedCommand of(CommandShell shell, std::string_view invokedAs);
};

// The line after the summary that puts the old bytes back when pasted:
//   undo: tindre --set 'my image.rom' 25 0xBB 0x10 0x31 0x2A 0xD3 0x7C 0x31 0x38
class UndoLine {
 public:
  // With grow, the record is not wholly inside the file, and --grow lets the line write it. For
  // a name the shell cannot be given as it stands (a control code in it; for cmd.exe a double
  // quote, or a % that the prompt or a batch file would take for a variable), the one line that
  // says why there is none.
  static std::string text(std::string_view hostPath, long creature,
                          const std::array<std::uint8_t, 8>& before, const PastedCommand& command,
                          bool grow = false);
  // The name as one word of that shell, quoted only where it needs to be; nothing when it cannot
  // be.
  static std::optional<std::string> quoted(std::string_view name, CommandShell shell);
};

}  // namespace tindre
