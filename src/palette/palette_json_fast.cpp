// The common palette read fast: the whole table's JSON is some 13 MiB, and a general parser spends
// most of its time on what this shape never holds.
#include "palette/palette_json_fast.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

#include "palette/colour_format.h"
#include "palette/colour_forms.h"
#include "palette/json_colours.h"
#include "text/hex_forms.h"

namespace tindre::json_fast {
namespace {

using json_colours::allBits;
using json_colours::colourBits;
using json_colours::ColourForm;

// What one entry of "colours" gave, before the record's bytes are known.
struct GivenColour {
  // Taken up to 0xFFFF, so it speaks for all 16 bits of the colour, where the two forms below are
  // settled under colourBits.
  std::optional<std::uint16_t> value;
  std::optional<TypedColour> rgb;
  std::array<std::optional<std::uint32_t>, 3> channels;  // r, g, b
};

// An absent key stays empty here, so take can tell a record without "bytes" from one whose bytes
// are all zero.
struct GivenRecord {
  std::optional<std::uint32_t> creature;
  std::optional<std::array<std::uint8_t, 8>> bytes;
  std::optional<std::array<GivenColour, ColourFormat::colourCount>> colours;
};

// A cursor that moves forward through the text and never back. After a refused key or value it
// stands wherever it stopped, so the caller gives up the whole text instead of trying another
// reading. The views it returns point into that text, which must outlive them.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  void blanks() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }
  // A failed take has passed blanks but no other character, so callers may test for one character
  // and then another, as object does with '}' before the first key.
  bool take(char c) {
    blanks();
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }
  bool atEnd() {
    blanks();
    return at_ == end_;
  }

  // A string's content as written; `escaped` tells whether it held an escape or a byte past
  // ASCII (then the content is not plain). Nothing for what JSON refuses there (a control code,
  // bytes that are not UTF-8, an unknown escape) and for a \u escape of a surrogate, which only
  // the thorough reader pairs.
  std::optional<std::string_view> string(bool& escaped) {
    escaped = false;
    if (!take('"')) return std::nullopt;
    const char* start = at_;
    while (at_ < end_) {
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') return std::string_view(start, static_cast<std::size_t>(at_++ - start));
      if (c < 0x20) return std::nullopt;
      if (c >= 0x80) {
        if (!utf8Character()) return std::nullopt;
        escaped = true;
        continue;
      }
      if (c == '\\') {
        if (++at_ == end_) return std::nullopt;
        if (*at_ == 'u') {
          if (!unicodeEscape()) return std::nullopt;
        } else if (std::string_view("\"\\/bfnrt").find(*at_) == std::string_view::npos) {
          return std::nullopt;
        }
        escaped = true;
      }
      ++at_;
    }
    return std::nullopt;
  }
  std::optional<std::string_view> plainString() {
    bool escaped = false;
    const auto text = string(escaped);
    if (escaped) return std::nullopt;
    return text;
  }

  // An integer from 0 to `most` in digits alone: no sign, fraction or exponent.
  std::optional<std::uint32_t> integer(std::uint32_t most) {
    blanks();
    const char* start = at_;
    std::uint64_t value = 0;
    // Ten digits are enough for any 32-bit number, and their largest value, 9999999999, cannot
    // overflow the 64-bit sum. An eleventh digit stays unread and is refused below.
    while (at_ < end_ && *at_ >= '0' && *at_ <= '9' && at_ - start < 10) {
      value = value * 10 + static_cast<std::uint64_t>(*at_++ - '0');
    }
    const std::ptrdiff_t digits = at_ - start;
    // No digits covers a sign or a letter; 0 passes but 07 does not, since JSON allows no leading
    // zero.
    if (digits == 0 || (digits > 1 && *start == '0') || value > most) return std::nullopt;
    if (at_ < end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E' || (*at_ >= '0' && *at_ <= '9')))
      return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }

  // One well-formed UTF-8 character of two to four bytes (no overlong form, no surrogate, none
  // past U+10FFFF), passed over.
  bool utf8Character() {
    const auto lead = static_cast<unsigned char>(*at_);
    unsigned char low = 0x80, high = 0xBF;
    std::size_t more = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      // After E0 a second byte below A0 would spell a code that fits in two bytes; after ED one
      // above 9F would spell a surrogate, as ED A0 80 does U+D800.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // The lead byte counts among those left, so a three-byte character with two bytes left is
    // refused before at_[k] could read past the end.
    if (static_cast<std::size_t>(end_ - at_) <= more) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(at_[k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    at_ += more + 1;
    return true;
  }

  // At the "u" of a \u escape: four hex digits of a code that is no surrogate; left at the last.
  bool unicodeEscape() {
    if (end_ - at_ < 5) return false;
    unsigned code = 0;
    for (int k = 1; k <= 4; ++k) {
      const std::optional<unsigned> digit = text::hexDigitValue(at_[k]);
      if (!digit) return false;
      code = code * 16 + *digit;
    }
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    at_ += 4;
    return true;
  }

  // Passes the word over without giving its value. A longer word such as trueish passes here and
  // fails at the comma or brace expected next.
  bool boolean() {
    blanks();
    for (const std::string_view word : {std::string_view("true"), std::string_view("false")}) {
      if (static_cast<std::size_t>(end_ - at_) >= word.size() &&
          std::string_view(at_, word.size()) == word) {
        at_ += word.size();
        return true;
      }
    }
    return false;
  }

  // An object's keys, each from `known` and each once, every value read by `value(index)`.
  template <std::size_t N, typename Value>
  bool object(const std::array<std::string_view, N>& known, Value value) {
    if (!take('{')) return false;
    std::bitset<N> seen;
    // An empty object passes here; what a record or colour must hold is checked later by take and
    // settled.
    if (take('}')) return true;
    do {
      const auto key = plainString();
      if (!key) return false;
      std::size_t index = 0;
      while (index < N && known[index] != *key) ++index;
      if (index == N || seen[index] || !take(':')) return false;
      seen[index] = true;
      if (!value(index)) return false;
    } while (take(','));
    return take('}');
  }

 private:
  const char* at_;
  const char* end_;
};

// The order is fixed by the switch in colourOf: r, g and b, at 3 to 5, become channels 0 to 2
// through key - 3.
constexpr std::array<std::string_view, 6> colourKeys{"name", "value", "rgb", "r", "g", "b"};
constexpr std::array<std::string_view, 6> recordKeys{"creature", "offset",  "bytes",
                                                     "colours",  "pastEnd", "file"};

bool colourOf(Scanner& scanner, GivenColour& colour) {
  return scanner.object(colourKeys, [&](std::size_t key) {
    switch (key) {
      case 0: {
        bool escaped = false;
        return scanner.string(escaped).has_value();
      }
      case 1:
        colour.value = scanner.integer(0xFFFF);
        return colour.value.has_value();
      case 2: {
        const auto text = scanner.plainString();
        if (!text || !text->starts_with('#')) return false;
        const auto read = ColourForms::read(*text);
        if (!std::holds_alternative<TypedColour>(read)) return false;
        colour.rgb = std::get<TypedColour>(read);
        return colour.rgb->value.has_value();
      }
      default:
        colour.channels[key - 3] = scanner.integer(31);
        return colour.channels[key - 3].has_value();
    }
  });
}

// Takes exactly N items: a shorter list fails at the missing comma, a longer one at the closing
// bracket.
template <std::size_t N, typename Item>
bool listOf(Scanner& scanner, Item item) {
  if (!scanner.take('[')) return false;
  for (std::size_t k = 0; k < N; ++k) {
    if ((k > 0 && !scanner.take(',')) || !item(k)) return false;
  }
  return scanner.take(']');
}

bool recordOf(Scanner& scanner, GivenRecord& record) {
  return scanner.object(recordKeys, [&](std::size_t key) {
    switch (key) {
      case 0:
        record.creature = scanner.integer(static_cast<std::uint32_t>(json_colours::lastCreature));
        return record.creature.has_value() && *record.creature >= 1;
      case 1:
        return scanner.integer(0xFFFFFFFFu).has_value();
      case 2: {
        auto& bytes = record.bytes.emplace();
        return listOf<8>(scanner, [&](std::size_t k) {
          const auto byte = scanner.integer(255);
          // The 0 for a refused byte never reaches an entry, since the false below ends the whole
          // read.
          bytes[k] = static_cast<std::uint8_t>(byte.value_or(0));
          return byte.has_value();
        });
      }
      case 3: {
        auto& colours = record.colours.emplace();
        return listOf<ColourFormat::colourCount>(
            scanner, [&](std::size_t c) { return colourOf(scanner, colours[c]); });
      }
      case 4:
        return scanner.boolean();
      default: {
        bool escaped = false;
        return scanner.string(escaped).has_value();
      }
    }
  });
}

// The forms of colour c in the order the thorough reader takes them, settled as it settles them.
std::optional<ColourForm> settled(const GivenRecord& record, std::size_t c) {
  std::array<ColourForm, 4> forms;
  std::size_t count = 0;
  if (record.bytes) {
    const auto& bytes = *record.bytes;
    forms[count++] = {"bytes", ColourFormat::valueOf(bytes[2 * c], bytes[2 * c + 1]), allBits, {}};
  }
  const GivenColour& colour = (*record.colours)[c];
  if (colour.value) forms[count++] = {"value", *colour.value, allBits, {}};
  if (colour.rgb) forms[count++] = {"rgb", *colour.rgb->value, colourBits, colour.rgb->note};
  const auto& [r, g, b] = colour.channels;
  if (r || g || b) {
    if (!r || !g || !b) return std::nullopt;
    // Five bits each, red lowest: r 31, g 2, b 1 give 31 + 64 + 1024 = 1119. All three at 31 give
    // 32767, so the top bit stays 0.
    forms[count++] = {"r/g/b", static_cast<std::uint16_t>(*r | *g << 5 | *b << 10), colourBits, {}};
  }
  // An entry with just a name is refused when the record has no bytes; with bytes, those alone
  // settle the colour.
  if (count == 0) return std::nullopt;
  auto result = json_colours::settle(std::span<const ColourForm>(forms.data(), count));
  if (!std::holds_alternative<ColourForm>(result)) return std::nullopt;
  return std::get<ColourForm>(std::move(result));
}

// Turns a scanned record into an entry and marks its creature as seen. On false, content may
// already hold notes from this record's earlier colours, so the caller must drop it.
bool take(const GivenRecord& record, PaletteContent& content, std::bitset<32768>& seen) {
  if (!record.creature || seen[*record.creature] || (!record.bytes && !record.colours)) {
    return false;
  }
  seen[*record.creature] = true;
  // Without bytes the entry starts at zero, and the four colours below then fill all eight.
  PaletteEntry entry{static_cast<std::int16_t>(*record.creature),
                     record.bytes.value_or(std::array<std::uint8_t, 8>{})};
  if (record.colours) {
    for (std::size_t c = 0; c < ColourFormat::colourCount; ++c) {
      const auto colour = settled(record, c);
      if (!colour) return false;
      // Low byte first: 0x7C1F is stored as 1F 7C.
      entry.bytes[2 * c] = static_cast<std::uint8_t>(colour->value);
      entry.bytes[2 * c + 1] = static_cast<std::uint8_t>(colour->value >> 8);
      if (colour->note) {
        content.notes.push_back("creature " + std::to_string(*record.creature) + ": colour " +
                                std::to_string(c + 1) + " (" + std::string(ColourFormat::names[c]) +
                                "): " + *colour->note);
      }
    }
  }
  content.entries.push_back(entry);
  return true;
}

}  // namespace

// Here recordOf scans a record, take settles and appends it, and the first failure gives up
// everything read so far, so no partial palette comes back.
std::optional<PaletteContent> readCommonShape(std::string_view text) {
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  Scanner scanner(text);
  PaletteContent content;
  std::bitset<32768> seen;
  if (!scanner.take('[')) return std::nullopt;
  if (!scanner.take(']')) {
    do {
      // Made afresh on each pass, so a key missing from one record cannot keep the value of the
      // one before.
      GivenRecord record;
      if (!recordOf(scanner, record) || !take(record, content, seen)) return std::nullopt;
    } while (scanner.take(','));
    if (!scanner.take(']')) return std::nullopt;
  }
  if (!scanner.atEnd()) return std::nullopt;
  return content;
}

}  // namespace tindre::json_fast
