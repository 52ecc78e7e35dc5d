// The records as JSON through nlohmann/json, written one a line and read back with their places.
#include "palette/palette_json.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "palette/colour_format.h"
#include "palette/colour_forms.h"

namespace tindre {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr std::uint16_t allBits = 0xFFFF;
constexpr std::uint16_t colourBits = 0x7FFF;  // what an 8-bit or 5-bit colour says
// The largest value of the 16-bit signed creature in PaletteEntry, which makes the cast in
// recordOf lossless.
constexpr std::int64_t lastCreature = 32767;

// The ordered JSON type keeps the keys in the order they are set here. "value" carries all 16
// bits, while the other forms leave bit 15 out.
OrderedJson colourJson(const RecordColour& colour) {
  OrderedJson json;
  json["name"] = colour.name;
  json["value"] = colour.value;
  json["rgb"] = ColourFormat::hexText(colour.rgb);
  json["r"] = colour.value & 0x1F;
  json["g"] = (colour.value >> 5) & 0x1F;
  json["b"] = (colour.value >> 10) & 0x1F;
  return json;
}

OrderedJson recordJson(const ShownRecord& record, std::string_view file) {
  OrderedJson json;
  json["creature"] = record.creature;
  json["offset"] = record.offset;
  json["bytes"] = record.bytes;
  json["colours"] = OrderedJson::array();
  for (const RecordColour& colour : ColourFormat::coloursOf(record.bytes)) {
    json["colours"].push_back(colourJson(colour));
  }
  json["pastEnd"] = record.pastEnd;
  json["file"] = file;
  return json;
}

// A refusal that names its place.
struct Refusal {
  std::string text;
};

// Fractions, even 5.0, are not integers to the library and give nothing. The most must not be
// negative, as it is compared as unsigned below.
std::optional<std::int64_t> integerIn(const Json& json, std::int64_t least, std::int64_t most) {
  if (!json.is_number_integer()) return std::nullopt;
  if (json.is_number_unsigned()) {
    const auto value = json.get<std::uint64_t>();
    // Tested before the cast to signed, where a number of 2^63 or more would not fit.
    if (value > static_cast<std::uint64_t>(most)) return std::nullopt;
    if (static_cast<std::int64_t>(value) < least) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  const auto value = json.get<std::int64_t>();
  if (value < least || value > most) return std::nullopt;
  return value;
}

// One way a colour is given: the byte pair, "value", "rgb", or "r", "g" and "b". The 8-bit and
// 5-bit forms say nothing of bit 15.
struct ColourForm {
  std::string_view what;
  std::uint16_t value = 0;
  // The bits this form speaks for. Only these are compared with another form, so an "rgb" can't
  // contradict a stored bit 15.
  std::uint16_t bits = allBits;
  std::optional<std::string> note;  // an "rgb" the 15 bits cannot hold
};

bool agree(const ColourForm& a, const ColourForm& b) {
  // 0x8001 from "value" and 0x0001 from "rgb" agree: they differ in 0x8000 alone, which the mask
  // 0x7FFF of "rgb" removes.
  return ((a.value ^ b.value) & a.bits & b.bits) == 0;
}

// Every pair is compared, because agreement doesn't carry over: 0x8001 and 0x0001 as full values
// both agree with an "rgb" of 0x0001, yet not with each other. A single form agrees with itself.
bool allAgree(const std::vector<const ColourForm*>& forms) {
  for (std::size_t i = 0; i < forms.size(); ++i) {
    for (std::size_t j = i + 1; j < forms.size(); ++j) {
      if (!agree(*forms[i], *forms[j])) return false;
    }
  }
  return true;
}

// The value of forms that agree: bit 15 from a form that holds it.
std::uint16_t agreedValue(const std::vector<const ColourForm*>& forms) {
  for (const ColourForm* form : forms) {
    if (form->bits == allBits) return form->value;
  }
  // No form holds bit 15, so the first one serves and the bit stays clear. The list must not be
  // empty.
  return forms.front()->value;
}

// The pointers lead into forms, which must outlive the result. A skipped index equal to the size
// leaves nothing out, which is how settle gets the full list.
std::vector<const ColourForm*> allBut(const std::vector<ColourForm>& forms, std::size_t skipped) {
  std::vector<const ColourForm*> rest;
  for (std::size_t k = 0; k < forms.size(); ++k) {
    if (k != skipped) rest.push_back(&forms[k]);
  }
  return rest;
}

std::string valueText(const ColourForm& form) {
  return std::string(form.what) + " " +
         (form.bits == allBits ? std::to_string(form.value)
                               : ColourFormat::hexText(ColourFormat::rgbOf(form.value)));
}

// The --show output says each colour three or four times; the one form an edit changed is the
// one that differs from all the others. Forms that disagree any other way are refused rather than
// one of them dropped unseen.
std::variant<ColourForm, std::string> settle(const std::vector<ColourForm>& forms) {
  const auto all = allBut(forms, forms.size());
  if (allAgree(all)) {
    ColourForm agreed{"", agreedValue(all), allBits, {}};
    // The first note found is kept, so a rounded "rgb" is still reported when the value is taken
    // from another form.
    for (const ColourForm& form : forms) agreed.note = agreed.note ? agreed.note : form.note;
    return agreed;
  }
  std::optional<ColourForm> changed;
  int candidates = 0;
  // Each form is left out in turn; it is a candidate for the edited one when the rest agree
  // without it.
  for (std::size_t odd = 0; odd < forms.size(); ++odd) {
    const auto others = allBut(forms, odd);
    // With two forms in conflict, leaving out either would leave one that trivially agrees, and
    // nothing would show which was edited. At least two others must bear each other out.
    if (others.size() < 2 || !allAgree(others)) continue;
    ++candidates;
    changed = forms[odd];
    // An edited "rgb" or "r/g/b" says nothing of bit 15, so it is taken from the others: with
    // 0x801F stored and the channels edited to 0, the result is 0x8000.
    if (changed->bits != allBits) changed->value |= agreedValue(others) & ~colourBits;
  }
  // Two separate edits usually leave no candidate. Two candidates arise when full values 0x8001
  // and 0x0001 stand beside an "rgb" of 0x0001, since leaving out either full value settles it.
  // Both cases are refused.
  if (candidates == 1) return *changed;
  std::string text = "its forms disagree (";
  for (std::size_t k = 0; k < forms.size(); ++k) text += (k ? ", " : "") + valueText(forms[k]);
  return text + "); change one of them, or give one alone";
}

using FormReading = std::variant<std::optional<ColourForm>, std::string>;

// The three form readers answer alike: an empty optional when the key is absent, a form when it is
// well given, a string when it is refused.
FormReading rgbForm(const Json& colour) {
  if (!colour.contains("rgb")) return std::optional<ColourForm>{};
  const Json& rgb = colour["rgb"];
  // The type is tested first because get would throw on a non-string. Demanding "#" keeps out "=",
  // the one form with no value, so the dereference below holds.
  if (!rgb.is_string() || !rgb.get<std::string>().starts_with('#')) {
    return std::string("rgb: #RRGGBB or #RGB expected");
  }
  const auto read = ColourForms::read(rgb.get<std::string>());
  if (const auto* refusal = std::get_if<std::string>(&read)) return "rgb: " + *refusal;
  const TypedColour& typed = std::get<TypedColour>(read);
  return std::optional<ColourForm>{ColourForm{"rgb", *typed.value, colourBits, typed.note}};
}

FormReading channelsForm(const Json& colour) {
  static constexpr std::array<const char*, 3> keys{"r", "g", "b"};
  int present = 0;
  for (const char* key : keys) present += colour.contains(key) ? 1 : 0;
  if (present == 0) return std::optional<ColourForm>{};
  if (present != 3) return std::string("r, g and b go together");
  std::uint16_t value = 0;
  for (std::size_t c = 0; c < keys.size(); ++c) {
    const auto channel = integerIn(colour[keys[c]], 0, 31);
    if (!channel) return std::string(keys[c]) + ": a channel from 0 to 31 expected";
    // Channel c lands at bit 5 * c: r 31, g 0, b 1 gives 31 + 1024 = 1055.
    value |= static_cast<std::uint16_t>(*channel << (5 * c));
  }
  return std::optional<ColourForm>{ColourForm{"r/g/b", value, colourBits, {}}};
}

FormReading valueForm(const Json& colour) {
  if (!colour.contains("value")) return std::optional<ColourForm>{};
  const auto value = integerIn(colour["value"], 0, 0xFFFF);
  if (!value) return std::string("value: a number from 0 to 65535 expected");
  return std::optional<ColourForm>{ColourForm{"value", std::uint16_t(*value), allBits, {}}};
}

// Colour c from its byte pair (when the record has "bytes") and its entry in "colours".
std::variant<ColourForm, std::string> colourOf(const std::optional<ColourForm>& pair,
                                               const Json* colour) {
  std::vector<ColourForm> forms;
  // The order of the forms here is the order in which settle lists them when they disagree.
  if (pair) forms.push_back(*pair);
  if (colour) {
    if (!colour->is_object()) return std::string("an object expected");
    for (const auto reader : {valueForm, rgbForm, channelsForm}) {
      auto form = reader(*colour);
      if (auto* refusal = std::get_if<std::string>(&form)) return std::move(*refusal);
      // An absent form adds nothing, so an empty object beside a byte pair leaves the pair to
      // stand alone.
      if (auto& given = std::get<std::optional<ColourForm>>(form)) forms.push_back(*given);
    }
  }
  // settle reads the first form when all agree, so it must never get an empty list.
  if (forms.empty()) return std::string("rgb or value needed");
  return settle(forms);
}

using RecordReading = std::variant<PaletteEntry, Refusal>;

std::variant<std::array<std::uint8_t, 8>, std::string> bytesOf(const Json& bytes) {
  if (!bytes.is_array() || bytes.size() != 8) {
    return "bytes: 8 values expected" +
           (bytes.is_array() ? ", not " + std::to_string(bytes.size()) : std::string());
  }
  std::array<std::uint8_t, 8> values{};
  for (std::size_t k = 0; k < values.size(); ++k) {
    // The first value that is no byte refuses the whole list, quoted as it stood in the JSON.
    const auto value = integerIn(bytes[k], 0, 255);
    if (!value) {
      return "bytes[" + std::to_string(k) + "]: " + bytes[k].dump() + " is not a byte (0 to 255)";
    }
    values[k] = std::uint8_t(*value);
  }
  return values;
}

RecordReading recordOf(const Json& record, std::size_t index, PaletteContent& content) {
  const std::string number = "record " + std::to_string(index + 1);
  if (!record.is_object()) return Refusal{number + ": an object expected"};
  if (!record.contains("creature")) return Refusal{number + ": no creature"};
  const auto creature = integerIn(record["creature"], 1, lastCreature);
  if (!creature) return Refusal{number + ": creature: a number from 1 to 32767 expected"};
  // Once the creature is known, refusals and notes name it instead of the record's position.
  const std::string place = "creature " + std::to_string(*creature);
  const bool hasBytes = record.contains("bytes");
  const bool hasColours = record.contains("colours");
  if (!hasBytes && !hasColours) return Refusal{place + ": bytes or colours needed"};
  PaletteEntry entry{static_cast<std::int16_t>(*creature), {}};
  if (hasBytes) {
    auto bytes = bytesOf(record["bytes"]);
    if (auto* refusal = std::get_if<std::string>(&bytes)) return Refusal{place + ": " + *refusal};
    entry.bytes = std::get<std::array<std::uint8_t, 8>>(bytes);
  }
  // Bytes alone are taken as they are, bit 15 included.
  if (!hasColours) return entry;
  const Json& colours = record["colours"];
  if (!colours.is_array() || colours.size() != ColourFormat::colourCount) {
    return Refusal{place + ": colours: 4 expected (normal 1, normal 2, shiny 1, shiny 2)"};
  }
  for (std::size_t c = 0; c < ColourFormat::colourCount; ++c) {
    std::optional<ColourForm> pair;
    if (hasBytes) {
      // Each turn reads its own pair before overwriting it, so a colour settled earlier never
      // alters a later one.
      pair = ColourForm{
          "bytes", ColourFormat::valueOf(entry.bytes[2 * c], entry.bytes[2 * c + 1]), allBits, {}};
    }
    auto colour = colourOf(pair, &colours[c]);
    const std::string where = place + ": colour " + std::to_string(c + 1) + " (" +
                              std::string(ColourFormat::names[c]) + ")";
    if (auto* refusal = std::get_if<std::string>(&colour)) return Refusal{where + ": " + *refusal};
    const ColourForm& settled = std::get<ColourForm>(colour);
    // Low byte first, as valueOf reads it: 0x7C1F is stored as 1F 7C.
    entry.bytes[2 * c] = std::uint8_t(settled.value);
    entry.bytes[2 * c + 1] = std::uint8_t(settled.value >> 8);
    // Notes go straight to the content; if a later colour or record is refused, read drops the
    // content and the notes with it.
    if (settled.note) content.notes.push_back(where + ": " + *settled.note);
  }
  return entry;
}

// The place of a parse error: the line and column of the byte it stopped at.
std::string placeOf(std::string_view text, std::size_t byte) {
  // The byte is counted from 1, with 0 taken as the start. An error at the end of the input can
  // lie past the text, so the position is held to its size.
  const std::size_t at = std::min(byte == 0 ? 0 : byte - 1, text.size());
  const std::string_view before = text.substr(0, at);
  const std::size_t lineStart = before.rfind('\n');
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  // Columns count bytes from 1. In "[\n x" the x is at index 3 and the line break at 1, giving
  // column 2.
  const std::size_t column = lineStart == std::string_view::npos ? at + 1 : at - lineStart;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the first number of more than 308 decimal orders of magnitude starts: digits, a point, an
// exponent of at least three digits. The start of the text when none is found.
std::size_t hugeNumberAt(std::string_view text) {
  for (std::size_t at = text.find_first_of("eE"); at != std::string_view::npos;
       at = text.find_first_of("eE", at + 1)) {
    std::size_t digits = at + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    const std::size_t end = text.find_first_not_of("0123456789", digits);
    const std::size_t count = (end == std::string_view::npos ? text.size() : end) - digits;
    // The find_first_of test looks only at the character before the "e". Words like "creature" and
    // short exponents like "1e99" are passed over.
    if (count < 3 || at == 0 || text.find_first_of("0123456789.", at - 1) != at - 1) continue;
    std::size_t start = at;
    // Walks back over the mantissa and its sign, so "-1.5e999" is placed at the minus.
    while (start > 0 &&
           std::string_view("0123456789.-").find(text[start - 1]) != std::string_view::npos)
      --start;
    return start;
  }
  return 0;
}

std::string reasonOf(const Json::parse_error& failure) {
  const std::string what = failure.what();
  // The library's message has its own line and column before the reason. Searching for ": " after
  // "column" cuts them off, since read puts placeOf's in front; a message without them is kept
  // whole.
  const std::size_t colon = what.find(": ", what.find("column"));
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace

std::string PaletteJson::write(std::span<const ShownRecord> records, std::string_view file) {
  std::string text = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    text += i == 0 ? "\n  " : ",\n  ";
    // Each record is dumped compactly on one line. The replace handler substitutes invalid UTF-8,
    // such as in the file name, where the default would throw.
    text += recordJson(records[i], file).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return text + (records.empty() ? "]\n" : "\n]\n");
}

PaletteReading PaletteJson::read(std::string_view text) {
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::parse_error& failure) {
    return placeOf(text, failure.byte) + ": " + reasonOf(failure);
  } catch (const Json::out_of_range&) {
    // A number too large for a double ("1e999"): the library names no place, so the first
    // number with such an exponent is found here.
    return placeOf(text, hugeNumberAt(text) + 1) + ": a number too large";
  }
  // A lone record is wrapped in a list, so one object copied out of the output reads like a list
  // of one.
  if (document.is_object()) document = Json::array({document});
  if (!document.is_array()) return std::string("line 1, column 1: a list of records expected");
  PaletteContent content;
  // Maps each creature to the index of the record that gave it, for the message about duplicates.
  std::map<std::int16_t, std::size_t> seen;
  for (std::size_t index = 0; index < document.size(); ++index) {
    auto record = recordOf(document[index], index, content);
    if (const auto* refusal = std::get_if<Refusal>(&record)) return refusal->text;
    const PaletteEntry& entry = std::get<PaletteEntry>(record);
    // emplace leaves an existing entry alone, so on a duplicate at->second is still the first
    // record's index. recordOf sets the creature in every entry it returns, so the dereference
    // holds.
    if (const auto [at, fresh] = seen.emplace(*entry.creature, index); !fresh) {
      return "creature " + std::to_string(*entry.creature) + ": given twice (records " +
             std::to_string(at->second + 1) + " and " + std::to_string(index + 1) + ")";
    }
    content.entries.push_back(entry);
  }
  return content;
}

}  // namespace tindre
