// UTF-8, the encoding of host names, command-line arguments and the terminal, one character at a time.
#include "text/utf8_text.h"

#include <cstddef>
#include <cstdint>

namespace tindre::text {
namespace {

// The length of the sequence that lead starts, or 0 for a byte that starts none.
int sequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only spell codes below 0x80, which take one
  // byte.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::optional<char32_t> takeUtf8Character(std::string_view& text) {
  // Nothing is taken here, so a caller's loop must test for empty text itself.
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<std::uint8_t>(text.front());
  const int length = sequenceLength(lead);
  // The length is checked before the loop indexes the later bytes; taking one byte even on failure
  // keeps a caller's loop moving.
  if (length == 0 || text.size() < static_cast<std::size_t>(length)) {
    text.remove_prefix(1);
    return std::nullopt;
  }
  // The mask strips the length marker: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  char32_t character = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) {
      // Only the lead goes, so the byte that broke the sequence is read afresh: C3 41 gives
      // nothing, then "A".
      text.remove_prefix(1);
      return std::nullopt;
    }
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    character = (character << 6) | (next & 0x3F);
  }
  text.remove_prefix(static_cast<std::size_t>(length));
  return character;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace tindre::text
