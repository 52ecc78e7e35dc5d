// Names and arguments made safe to print: control codes shown as "?".
#include "text/message_text.h"

#include <optional>

#include "text/utf8_text.h"

namespace tindre::text {
namespace {

constexpr char shownInstead = '?';

// C0 (the line feed too: each message is one line, and a name must not start a line of its own),
// DEL, and C1, which some terminals take as controls (0x9B opens a command), whether it comes in
// UTF-8 or as a raw 8-bit byte.
bool isControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

}  // namespace

std::string MessageText::printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const std::string_view rest = text;
    const std::optional<char32_t> character = takeUtf8Character(text);
    const std::string_view taken = rest.substr(0, rest.size() - text.size());
    // A byte that starts no UTF-8 character stands for itself: a raw C1 byte is a control too.
    const char32_t code = character ? *character : static_cast<unsigned char>(taken[0]);
    if (isControl(code)) {
      shown += shownInstead;
    } else {
      shown += taken;
    }
  }
  return shown;
}

}  // namespace tindre::text
