// The terminal's palette entries asked and told in OSC 4.
#include "platform/vt/palette_answers.h"

#include "text/hex_forms.h"

namespace tindre::platform::vt {
namespace {

// One channel of 1 to 4 hex digits, scaled to 16 bits as X colour names are (f is ffff, 8 is
// 8888, abc is abca rounded).
std::optional<std::uint16_t> channel(std::string_view digits) {
  // At most four digits keeps the shift below at 16 or less and the scaling product within 32
  // bits.
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (const char c : digits) {
    const std::optional<unsigned> digit = text::hexDigitValue(c);
    if (!digit) return std::nullopt;
    value = value * 16 + *digit;
  }
  // The largest value this many digits can hold, and half of it added before the division rounds
  // to nearest: "8" gives (8 * 65535 + 7) / 15 = 34952, which is 8888 in hex.
  const unsigned largest = (1u << (4 * digits.size())) - 1;
  return static_cast<std::uint16_t>((value * 65535u + largest / 2) / largest);
}

std::optional<EntryColour> colourOf(std::string_view text) {
  constexpr std::string_view prefix = "rgb:";
  if (!text.starts_with(prefix)) return std::nullopt;
  text.remove_prefix(prefix.size());
  std::array<std::uint16_t, 3> channels{};
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::size_t slash = text.find('/');
    // The slash must be missing at the third channel and nowhere else: "rgb:ff/ff" fails at the
    // second, "rgb:1/2/3/4" at the third.
    if ((slash == std::string_view::npos) != (i == channels.size() - 1)) return std::nullopt;
    const std::optional<std::uint16_t> value = channel(text.substr(0, slash));
    if (!value) return std::nullopt;
    channels[i] = *value;
    text.remove_prefix(slash == std::string_view::npos ? text.size() : slash + 1);
  }
  return EntryColour{channels[0], channels[1], channels[2]};
}

// Decimal digits only, with no sign or space; leading zeros pass, so "007" is 7. The limit of
// three digits keeps the sum from overflowing.
std::optional<int> entryNumber(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number > 255) return std::nullopt;
  return number;
}

// Writes exactly this many digits, highest first, padded with zeros; bits above them are dropped.
void appendHex(std::string& out, unsigned value, int digits) {
  static constexpr char hex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex[(value >> shift) & 15];
}

}  // namespace

std::string pictureEntriesQuery() {
  std::string query = "\x1b]4";
  for (int entry = firstPictureEntry; entry < firstPictureEntry + pictureEntryCount; ++entry)
    query += ";" + std::to_string(entry) + ";?";
  return query + "\x1b\\";
}

// All or nothing: one bad pair discards the pairs read before it. An entry told twice stays twice,
// in the order told.
std::optional<std::vector<std::pair<int, EntryColour>>> parsePaletteAnswer(std::string_view text) {
  if (!text.starts_with("4;")) return std::nullopt;
  text.remove_prefix(2);
  std::vector<std::pair<int, EntryColour>> entries;
  while (!text.empty()) {
    const std::size_t numberEnd = text.find(';');
    if (numberEnd == std::string_view::npos) return std::nullopt;
    const std::optional<int> entry = entryNumber(text.substr(0, numberEnd));
    text.remove_prefix(numberEnd + 1);
    const std::size_t colourEnd = text.find(';');
    const std::optional<EntryColour> colour = colourOf(text.substr(0, colourEnd));
    if (!entry || !colour) return std::nullopt;
    entries.emplace_back(*entry, *colour);
    // The only way out with a result: the last colour has no semicolon after it.
    if (colourEnd == std::string_view::npos) return entries;
    text.remove_prefix(colourEnd + 1);
    if (text.empty()) return std::nullopt;  // a pair begun and never given
  }
  // Reached only when nothing follows "4;".
  return std::nullopt;
}

std::string entrySetting(int entry, const EntryColour& colour) {
  // An 8-bit level v widened to 16 bits is v * 257, its byte twice: abab is 171 * 257 and shortens
  // to ab, while abac leaves a remainder. One such channel puts all three in four digits.
  const auto exactIn8 = [](std::uint16_t value) { return value % 257 == 0; };
  const bool short8 = exactIn8(colour.red) && exactIn8(colour.green) && exactIn8(colour.blue);
  std::string out = "\x1b]4;" + std::to_string(entry) + ";rgb:";
  for (const std::uint16_t value : {colour.red, colour.green, colour.blue}) {
    // The text ends in a colon only before the first channel, so slashes fall just between
    // channels.
    if (out.back() != ':') out += '/';
    if (short8)
      appendHex(out, value / 257, 2);
    else
      appendHex(out, value, 4);
  }
  return out + "\x1b\\";
}

}  // namespace tindre::platform::vt
