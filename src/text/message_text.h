#pragma once

#include <string>
#include <string_view>

namespace tindre::text {

// Host text (a file name, an argument) as it may stand in a message on standard error, which is
// usually the user's terminal: a control code in a name must not act on that terminal.
class MessageText {
 public:
  // Each C0 control (the line feed too: a message is one line), DEL and each C1 control, in UTF-8
  // or as a raw byte 0x80..0x9F, shows as "?"; every other byte stays, so a name in any script
  // still reads as it is.
  static std::string printable(std::string_view text);
};

}  // namespace tindre::text
