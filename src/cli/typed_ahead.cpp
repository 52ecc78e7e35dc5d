// FILE and CREATURE handed to the editor's first two prompts as if typed there.
#include "cli/typed_ahead.h"

#include <algorithm>

#include "console/entry_scanner.h"
#include "console/line_entry.h"
#include "platform/vt/code_page_437.h"

namespace tindre::cli {
namespace {

constexpr char unshown = '?';
constexpr std::uint8_t enterCharacter = 13;
constexpr std::uint8_t enterScan = 28;

// The length of the UTF-8 sequence that starts with lead, or 0 for a byte no sequence starts with.
int sequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character at the front of bytes and how many bytes it took; nothing for a malformed one,
// which then takes one byte.
std::optional<char32_t> decodeFront(std::string_view bytes, std::size_t& taken) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  const int length = sequenceLength(lead);
  taken = 1;
  if (length == 0 || bytes.size() < static_cast<std::size_t>(length)) return std::nullopt;
  if (length == 1) return lead;
  char32_t character = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    character = (character << 6) | (next & 0x3F);
  }
  taken = static_cast<std::size_t>(length);
  return character;
}

bool editsTheLine(std::uint8_t code) {
  return code < 32 || code == 127;
}

// Whether the entry takes the line as one text item, as a typed name.
bool takenWhole(std::string_view line) {
  return EntryScanner::scanText(line, 0).next == line.size();
}

}  // namespace

std::string TypedAhead::shownText(std::string_view hostBytes) {
  std::string shown;
  while (!hostBytes.empty() && shown.size() < LineEntry::maxLineLength) {
    std::size_t taken = 1;
    const std::optional<char32_t> character = decodeFront(hostBytes, taken);
    hostBytes.remove_prefix(taken);
    const std::optional<std::uint8_t> code =
        character ? platform::vt::codeOfGlyph(*character) : std::nullopt;
    shown.push_back(code && !editsTheLine(*code) ? static_cast<char>(*code) : unshown);
  }
  return shown;
}

std::string TypedAhead::nameLine(std::string_view hostBytes) {
  constexpr char quote = '"';
  const std::string shown = shownText(hostBytes);
  const bool cut = shown.find(',') != std::string::npos || shown.front() == ' ' ||
                   shown.back() == ' ' || shown.front() == quote;
  const bool quoted = shown.find(quote) != std::string::npos;
  if (!cut || (quoted && takenWhole(shown))) return shown;
  // A quote cannot stand inside quotes, and a refused line would hand CREATURE to the name prompt.
  std::string inner = shown.substr(0, LineEntry::maxLineLength - 2);
  std::replace(inner.begin(), inner.end(), quote, unshown);
  return quote + inner + quote;
}

std::string TypedAhead::lines(std::optional<std::string_view> file,
                              std::optional<std::string_view> creature) {
  std::string text;
  if (file) text += nameLine(*file) + '\r';
  if (creature) text += shownText(*creature) + '\r';
  return text;
}

TypedAheadKeys::TypedAheadKeys(platform::KeySource& inner, std::string_view text) : inner_(inner) {
  for (const char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    keys_.push_back(code == enterCharacter ? platform::Key{enterCharacter, enterScan}
                                           : platform::Key{code, 0});
  }
}

std::optional<platform::Key> TypedAheadKeys::takeKey() {
  if (keys_.empty()) return inner_.takeKey();
  const platform::Key key = keys_.front();
  keys_.pop_front();
  answerTaken_ = true;
  return key;
}

void TypedAheadKeys::waitForKey() {
  if (keys_.empty()) inner_.waitForKey();
}

std::optional<std::uint8_t> TypedAheadInput::readStandardInput() {
  if (bytes_.empty()) return inner_.readStandardInput();
  const auto byte = static_cast<std::uint8_t>(bytes_.front());
  bytes_.pop_front();
  return byte;
}

}  // namespace tindre::cli
