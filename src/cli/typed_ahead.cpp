// FILE and CREATURE handed to the editor's first two prompts as if typed there.
#include "cli/typed_ahead.h"

#include <algorithm>

#include "console/entry_scanner.h"
#include "console/line_entry.h"
#include "platform/utf8_text.h"
#include "platform/vt/code_page_437.h"

namespace tindre::cli {
namespace {

constexpr char unshown = '?';
constexpr std::uint8_t enterCharacter = 13;
constexpr std::uint8_t enterScan = 28;

// Code page 437 has glyphs for these codes too: ♪ is 13, which the line editor would take as
// Enter.
bool editsTheLine(std::uint8_t code) {
  return code < 32 || code == 127;
}

// Whether the entry takes the line as one text item, as a typed name.
bool takenWhole(std::string_view line) {
  // An unquoted comma stops the scan, so A,B ends at 1 of 3 and fails.
  return EntryScanner::scanText(line, 0).next == line.size();
}

}  // namespace

// Each host character becomes one code page 437 byte, so the limit counts characters, not UTF-8
// bytes; the rest is dropped.
std::string TypedAhead::shownText(std::string_view hostBytes) {
  std::string shown;
  while (!hostBytes.empty() && shown.size() < LineEntry::maxLineLength) {
    const std::optional<char32_t> character = platform::takeUtf8Character(hostBytes);
    const std::optional<std::uint8_t> code =
        character ? platform::vt::codeOfGlyph(*character) : std::nullopt;
    shown.push_back(code && !editsTheLine(*code) ? static_cast<char>(*code) : unshown);
  }
  return shown;
}

std::string TypedAhead::nameLine(std::string_view hostBytes) {
  constexpr char quote = '"';
  const std::string shown = shownText(hostBytes);
  // Unquoted, scanText would stop at the comma, strip outer blanks or take a leading quote as a
  // delimiter.
  const bool cut = shown.find(',') != std::string::npos || shown.front() == ' ' ||
                   shown.back() == ' ' || shown.front() == quote;
  const bool quoted = shown.find(quote) != std::string::npos;
  // A name typed as "A,B" with its quotes scans to its end and stays; A,"B" stops at 1 and becomes
  // "A,?B?".
  if (!cut || (quoted && takenWhole(shown))) return shown;
  // A quote cannot stand inside quotes, and a refused line would hand CREATURE to the name prompt.
  std::string inner = shown.substr(0, LineEntry::maxLineLength - 2);
  std::replace(inner.begin(), inner.end(), quote, unshown);
  return quote + inner + quote;
}

std::string TypedAhead::lines(std::optional<std::string_view> file,
                              std::optional<std::string_view> creature) {
  std::string text;
  // The '\r' acts as Enter, so CREATURE falls to the next prompt.
  if (file) text += nameLine(*file) + '\r';
  if (creature) text += shownText(*creature) + '\r';
  return text;
}

TypedAheadKeys::TypedAheadKeys(platform::KeySource& inner, std::string_view text) : inner_(inner) {
  for (const char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    // Scan 0 keeps 224 and 240 typed characters; with a scan code, Keyboard would make them
    // extended keys.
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
  // Waiting on the inner source while keys are queued would block with a key ready.
  if (keys_.empty()) inner_.waitForKey();
}

std::optional<std::uint8_t> TypedAheadInput::readStandardInput() {
  // The end of input can come only from the inner source, once the queued bytes are used up.
  if (bytes_.empty()) return inner_.readStandardInput();
  const auto byte = static_cast<std::uint8_t>(bytes_.front());
  bytes_.pop_front();
  return byte;
}

}  // namespace tindre::cli
