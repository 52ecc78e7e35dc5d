// FILE and CREATURE handed to the editor's first two prompts as if typed there.
#include "editor/typed_ahead.h"

#include <algorithm>

#include "console/entry_scanner.h"
#include "console/line_entry.h"
#include "text/code_page_437.h"
#include "text/utf8_text.h"

namespace tindre {
namespace {

constexpr char unshown = '?';
constexpr char enter = static_cast<char>(platform::control::Enter);

// A control code edits the line, and the keyboard drops the ignored code before the editor.
bool editsTheLine(std::uint8_t code) {
  return code < 32 || code == 127 || code == platform::ignoredCharacter;
}

// Whether the entry gives the line back as it stands, as one typed name.
bool givenBackAsTyped(std::string_view line) {
  const ScannedText text = EntryScanner::scanText(line, 0);
  return text.next == line.size() && text.value == line;
}

}  // namespace

std::string TypedAhead::shownText(std::string_view hostBytes) {
  std::string shown = text::codesOfUtf8(hostBytes, unshown);
  shown.resize(std::min<std::size_t>(shown.size(), LineEntry::maxLineLength));
  for (char& code : shown)
    if (editsTheLine(static_cast<std::uint8_t>(code))) code = unshown;
  return shown;
}

std::string TypedAhead::nameLine(std::string_view hostBytes) {
  constexpr char quote = '"';
  const std::string shown = shownText(hostBytes);
  if (givenBackAsTyped(shown)) return shown;
  // A quote cannot stand inside quotes (a quote first would be taken as opening them), and a
  // refused line would hand CREATURE to the name prompt.
  std::string inner = shown.substr(0, LineEntry::maxLineLength - 2);
  std::replace(inner.begin(), inner.end(), quote, unshown);
  return quote + inner + quote;
}

std::string TypedAhead::lines(std::optional<std::string_view> file,
                              std::optional<std::string_view> creature) {
  std::string text;
  if (file) text += nameLine(*file) + enter;
  if (creature) text += shownText(*creature) + enter;
  return text;
}

TypedAheadKeys::TypedAheadKeys(platform::KeySource& inner, std::string_view text) : inner_(inner) {
  for (const char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    keys_.push_back(code == platform::keys::Enter.character ? platform::keys::Enter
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

}  // namespace tindre
