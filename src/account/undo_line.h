#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/command_shell.h"

namespace tindre {

using platform::CommandShell;

// The line after the summary that puts the old bytes back when pasted:
//   undo: tindre --set 'my image.rom' 25 0xBB 0x10 0x31 0x2A 0xD3 0x7C 0x31 0x38
class UndoLine {
 public:
  // Nothing when the name cannot be pasted as it is (a control code in it, or for cmd.exe a
  // double quote).
  static std::optional<std::string> text(std::string_view hostPath, long creature,
                                         const std::array<std::uint8_t, 8>& before,
                                         CommandShell shell);
  // The name as one word of that shell, quoted only where it needs to be.
  static std::optional<std::string> quoted(std::string_view name, CommandShell shell);
};

}  // namespace tindre
