// Names and arguments made safe to print: control codes shown as "?".
#include "cli/message_text.h"

namespace tindre::cli {
namespace {

constexpr char shownInstead = '?';

// The line feed too: each message is one line, and a name must not start a line of its own.
bool isC0OrDelete(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

// U+0080 to U+009F, which some terminals take as controls (0x9B opens a command).
bool isC1At(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

}  // namespace

std::string MessageText::printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isC1At(text, i)) {
      shown += shownInstead;
      ++i;
    } else if (isC0OrDelete(static_cast<unsigned char>(text[i]))) {
      shown += shownInstead;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

}  // namespace tindre::cli
