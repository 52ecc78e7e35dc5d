// The records as JSON through nlohmann/json, written one a line and read back with their places.
#include "palette/palette_json.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "palette/colour_format.h"
#include "palette/colour_forms.h"
#include "palette/json_colours.h"
#include "palette/palette_json_fast.h"

namespace tindre {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

using json_colours::allBits;
using json_colours::colourBits;
using json_colours::ColourForm;
using json_colours::lastCreature;
using json_colours::settle;

OrderedJson colourJson(const RecordColour& colour) {
  OrderedJson json;
  json["name"] = colour.name;
  json["value"] = colour.value;
  json["rgb"] = ColourFormat::hexText(colour.rgb);
  // Five bits a channel, red lowest: 0x7C1F gives r 31, g 0, b 31. Bit 15 appears in "value"
  // alone, so reading back from "rgb" or the channels cannot restore it.
  json["r"] = colour.value & 0x1F;
  json["g"] = (colour.value >> 5) & 0x1F;
  json["b"] = (colour.value >> 10) & 0x1F;
  return json;
}

// ordered_json writes the keys in the order they are assigned here; plain json would sort them.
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

// Only whole numbers pass; 3.0 is a float to the library and is refused. `most` must not be
// negative, as it is compared as unsigned.
std::optional<std::int64_t> integerIn(const Json& json, std::int64_t least, std::int64_t most) {
  if (!json.is_number_integer()) return std::nullopt;
  if (json.is_number_unsigned()) {
    const auto value = json.get<std::uint64_t>();
    // Compared before the cast, so 18446744073709551615 is refused as too large instead of turning
    // into -1.
    if (value > static_cast<std::uint64_t>(most)) return std::nullopt;
    if (static_cast<std::int64_t>(value) < least) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  const auto value = json.get<std::int64_t>();
  if (value < least || value > most) return std::nullopt;
  return value;
}

using FormReading = std::variant<std::optional<ColourForm>, std::string>;

// Like the two readers after it, this has three outcomes: an empty optional when the key is
// absent, a form, or the text of a refusal. Absence is no error, since another form may give the
// colour.
FormReading rgbForm(const Json& colour) {
  if (!colour.contains("rgb")) return std::optional<ColourForm>{};
  const Json& rgb = colour["rgb"];
  if (!rgb.is_string() || !rgb.get<std::string>().starts_with('#')) {
    return std::string("rgb: #RRGGBB or #RGB expected");
  }
  const auto read = ColourForms::read(rgb.get<std::string>());
  if (const auto* refusal = std::get_if<std::string>(&read)) return "rgb: " + *refusal;
  const TypedColour& typed = std::get<TypedColour>(read);
  // Marked with colourBits, so that settle() neither compares bit 15 with the other forms nor
  // takes it from here.
  return std::optional<ColourForm>{ColourForm{"rgb", *typed.value, colourBits, typed.note}};
}

FormReading channelsForm(const Json& colour) {
  static constexpr std::array<const char*, 3> keys{"r", "g", "b"};
  int present = 0;
  for (const char* key : keys) present += colour.contains(key) ? 1 : 0;
  if (present == 0) return std::optional<ColourForm>{};
  // Two channels alone would leave the third to be guessed, so they are refused.
  if (present != 3) return std::string("r, g and b go together");
  std::uint16_t value = 0;
  for (std::size_t c = 0; c < keys.size(); ++c) {
    const auto channel = integerIn(colour[keys[c]], 0, 31);
    if (!channel) return std::string(keys[c]) + ": a channel from 0 to 31 expected";
    // Channel c starts at bit 5c: r 1, g 2, b 3 make 1 + 64 + 3072 = 3137. The range check above
    // keeps each within its five bits.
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
  if (pair) forms.push_back(*pair);
  if (colour) {
    if (!colour->is_object()) return std::string("an object expected");
    // The order matters where forms disagree, as settle() lists them in it after the byte pair.
    for (const auto reader : {valueForm, rgbForm, channelsForm}) {
      auto form = reader(*colour);
      if (auto* refusal = std::get_if<std::string>(&form)) return std::move(*refusal);
      if (auto& given = std::get<std::optional<ColourForm>>(form)) forms.push_back(*given);
    }
  }
  // Reached only without "bytes": when the record has them, the pair is already a form, and an
  // empty object is enough for the colour.
  if (forms.empty()) return std::string("rgb or value needed");
  // With bytes, value, rgb and r/g/b all given and only rgb edited, the other three still agree,
  // so settle() returns the edited rgb with bit 15 from the rest. Given just two forms that
  // disagree, it refuses.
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
    const auto value = integerIn(bytes[k], 0, 255);
    if (!value) {
      return "bytes[" + std::to_string(k) + "]: " + bytes[k].dump() + " is not a byte (0 to 255)";
    }
    values[k] = std::uint8_t(*value);
  }
  return values;
}

// Checks run from the outside in, so a refusal names the record by its number until the creature
// is known, and by the creature after that. `content` receives only the notes; take() adds the
// entry once it has also ruled out a repeated creature.
RecordReading recordOf(const Json& record, std::size_t index, PaletteContent& content) {
  const std::string number = "record " + std::to_string(index + 1);
  if (!record.is_object()) return Refusal{number + ": an object expected"};
  if (!record.contains("creature")) return Refusal{number + ": no creature"};
  const auto creature = integerIn(record["creature"], 1, lastCreature);
  if (!creature) return Refusal{number + ": creature: a number from 1 to 32767 expected"};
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
  // Bytes alone are a whole record; with both keys, each colour is settled against its pair below.
  if (!hasColours) return entry;
  const Json& colours = record["colours"];
  if (!colours.is_array() || colours.size() != ColourFormat::colourCount) {
    return Refusal{place + ": colours: 4 expected (normal 1, normal 2, shiny 1, shiny 2)"};
  }
  for (std::size_t c = 0; c < ColourFormat::colourCount; ++c) {
    std::optional<ColourForm> pair;
    if (hasBytes) {
      pair = ColourForm{
          "bytes", ColourFormat::valueOf(entry.bytes[2 * c], entry.bytes[2 * c + 1]), allBits, {}};
    }
    auto colour = colourOf(pair, &colours[c]);
    const std::string where = place + ": colour " + std::to_string(c + 1) + " (" +
                              std::string(ColourFormat::names[c]) + ")";
    if (auto* refusal = std::get_if<std::string>(&colour)) return Refusal{where + ": " + *refusal};
    const ColourForm& settled = std::get<ColourForm>(colour);
    // Low byte first: 0x7C1F is stored as 1F 7C. Overwriting here is harmless to the colours still
    // to come, as each reads only its own pair.
    entry.bytes[2 * c] = std::uint8_t(settled.value);
    entry.bytes[2 * c + 1] = std::uint8_t(settled.value >> 8);
    if (settled.note) content.notes.push_back(where + ": " + *settled.note);
  }
  return entry;
}

// The place of a parse error: the line and column of the byte it stopped at.
std::string placeOf(std::string_view text, std::size_t byte) {
  const std::size_t at = std::min(byte == 0 ? 0 : byte - 1, text.size());
  const std::string_view before = text.substr(0, at);
  const std::size_t lineStart = before.rfind('\n');
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t column = lineStart == std::string_view::npos ? at + 1 : at - lineStart;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Cuts the library's own position from its message, since placeOf() has already named one. A
// message without "column" comes back whole.
std::string reasonOf(const std::string& what) {
  const std::size_t colon = what.find(": ", what.find("column"));
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

// Counts the bytes the parser takes, so that a refusal made in the middle of the text can name
// its place.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // The counter is held by pointer because the parser works on copies of the iterator: all of them
  // add to the one count that RecordReader reads.
  CountingIterator(const char* at, std::size_t* taken) : at_(at), taken_(taken) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*taken_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  // Compares positions only, which is what the parser needs to see the end.
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) {
    return a.at_ == b.at_;
  }

 private:
  const char* at_;
  std::size_t* taken_;
};

// Deeper than any palette goes: the records sit at depth 2 and their colours at 4.
constexpr std::size_t deepest = 64;
// More values than any record holds: --show --json writes 35.
constexpr std::size_t mostValues = 65536;

// Takes the parser's events one record at a time: each element of the outer list (or the one
// outer object) is built as a small value, read as a record and dropped, so the file is never held
// as one document. Refuses nesting past `deepest`, a key given twice in one object, and bytes
// after the outer value, each with its place.
class RecordReader final : public nlohmann::json_sax<Json> {
 public:
  // `taken` is kept as a reference and grows while the parser runs, so the counter, like the text,
  // must outlive the reader.
  RecordReader(std::string_view text, const std::size_t& taken) : text_(text), taken_(taken) {}

  // For each event, returning false stops the parser; the reason is by then in refusal_.
  bool null() override { return value(Json(nullptr)); }
  bool boolean(bool flag) override { return value(Json(flag)); }
  bool number_integer(number_integer_t number) override { return value(Json(number)); }
  bool number_unsigned(number_unsigned_t number) override { return value(Json(number)); }
  bool number_float(number_float_t number, const string_t&) override { return value(Json(number)); }
  bool string(string_t& text) override { return value(Json(std::move(text))); }
  bool binary(binary_t&) override { return value(Json()); }

  bool start_object(std::size_t) override {
    if (!open(Json::object())) return false;
    // One set of keys per open object, pushed only after open() accepts it and popped by
    // end_object(), so the same key in two separate objects is no repeat.
    keys_.emplace_back();
    return true;
  }
  bool key(string_t& name) override {
    // Checked as the key arrives, because place() would let the second value replace the first
    // without a trace.
    if (!keys_.back().insert(name).second) {
      return refuse(placeOf(text_, keyStart() + 1) + ": " + Json(name).dump() +
                    " given twice in one object");
    }
    // Held until the value comes. A nested container is placed under it on opening, before its own
    // keys overwrite it.
    key_ = std::move(name);
    return true;
  }
  bool end_object() override {
    keys_.pop_back();
    return close();
  }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& failure) override {
    if (failure.id == numberTooLarge) {
      // The library names the end of the number; its start is the place.
      return refuse(placeOf(text_, position - token.size() + 1) + ": a number too large");
    }
    return refuse(placeOf(text_, position) + ": " + reasonOf(failure.what()));
  }

  // After the parser accepted the text: what follows the outer value, and the refusal or the
  // content.
  PaletteReading result() {
    if (refusal_) return std::move(*refusal_);
    // end_ lies just past the outer closing bracket. The library takes a zero byte as the end of
    // its input, so text behind one is noticed only here.
    const std::size_t after = text_.find_first_not_of(" \t\r\n", end_);
    if (after != std::string_view::npos) {
      return placeOf(text_, after + 1) + ": bytes after the end of the palette";
    }
    return std::move(content_);
  }

 private:
  static constexpr int numberTooLarge = 406;

  bool refuse(std::string text) {
    // The first refusal stands, being the one nearest the cause; a later one does not replace it.
    if (!refusal_) refusal_ = std::move(text);
    return false;
  }

  // A scalar at the outer level is no list; elsewhere it goes into what is being built.
  bool value(Json json) {
    if (!building_.empty()) return withinBudget() && place(std::move(json)) != nullptr;
    if (depth_ == 0) return refuse("line 1, column 1: a list of records expected");
    // A bare value in the outer list is handed on as a record, so that recordOf() refuses it under
    // its number.
    record_ = std::move(json);
    return take();
  }

  // Within one record's values: a palette of the largest size could otherwise take ten times its
  // size in memory as one record.
  bool withinBudget() {
    // Counts scalars and nested containers alike, but not the record's own outermost value; take()
    // sets it back to zero for the next record.
    if (++stored_ <= mostValues) return true;
    return refuse(placeOf(text_, taken_) + ": a record of more than " + std::to_string(mostValues) +
                  " values");
  }

  // Puts the value into the innermost open container and returns its address there, which open()
  // keeps while that value is itself being filled.
  Json* place(Json json) {
    Json& into = *building_.back();
    if (into.is_object()) return &(into[key_] = std::move(json));
    into.push_back(std::move(json));
    return &into.back();
  }

  bool open(Json container) {
    // Level 64 is still accepted and level 65 refused. The outer list counts as level 1.
    if (++depth_ > deepest) {
      return refuse(placeOf(text_, taken_) + ": nested deeper than " + std::to_string(deepest) +
                    " levels");
    }
    if (depth_ == 1) {
      // The outer list holds the records; an outer object is one record.
      if (container.is_array()) return true;
      outerIsRecord_ = true;
    }
    if (building_.empty()) {
      record_ = std::move(container);
      // building_ is empty between records, so this container starts one. record_ is a member and
      // stays put while pointers lead into it.
      building_.push_back(&record_);
    } else {
      if (!withinBudget()) return false;
      // The pointer stays good because a parent array gains another element, and may move its
      // contents, only after this child has closed and been popped.
      building_.push_back(place(std::move(container)));
    }
    return true;
  }

  bool close() {
    const std::size_t depth = depth_--;
    if (depth == 1) {
      end_ = taken_;
      // The outer list was never pushed onto building_, so there is nothing to pop and no record
      // to take.
      if (!outerIsRecord_) return true;
    }
    building_.pop_back();
    if (!building_.empty()) return true;
    // Popping the last open container completes the record.
    return take();
  }

  // A finished record: read, and its value dropped.
  bool take() {
    // Counts every element of the outer list, so the number in a refusal is its position there.
    const std::size_t index = records_++;
    auto record = recordOf(record_, index, content_);
    // Dropping the value before the next record starts keeps memory to one record's tree plus the
    // entries gathered.
    record_ = Json();
    stored_ = 0;
    if (auto* refusal = std::get_if<Refusal>(&record)) return refuse(std::move(refusal->text));
    const PaletteEntry& entry = std::get<PaletteEntry>(record);
    // On a repeat, `at` leads to the index stored first: the same creature at indexes 0 and 3 is
    // reported as records 1 and 4.
    if (const auto [at, fresh] = seen_.emplace(*entry.creature, index); !fresh) {
      return refuse("creature " + std::to_string(*entry.creature) + ": given twice (records " +
                    std::to_string(at->second + 1) + " and " + std::to_string(index + 1) + ")");
    }
    content_.entries.push_back(entry);
    return true;
  }

  // Where the key just read starts: its opening quote, the first one before it not escaped.
  std::size_t keyStart() const {
    std::size_t at = std::min(taken_, text_.size());
    // The parser has just taken the closing quote, so two back from the count is the key's last
    // character, or the opening quote of an empty key. After {"ab" the count is 5 and the search
    // runs from index 3 to the quote at 1.
    at = at >= 2 ? at - 2 : 0;
    while (at > 0) {
      if (text_[at] == '"') {
        std::size_t slashes = 0;
        while (slashes < at && text_[at - 1 - slashes] == '\\') ++slashes;
        // An even run of backslashes escapes only itself, so the quote is a real one; after an odd
        // run it belongs to the key.
        if (slashes % 2 == 0) break;
      }
      --at;
    }
    return at;
  }

  std::string_view text_;
  const std::size_t& taken_;
  std::size_t depth_ = 0;
  std::size_t stored_ = 0;  // values in the record being built
  bool outerIsRecord_ = false;
  std::size_t end_ = 0;
  Json record_;
  // The open containers of the current record, outermost first; the pointers lead into record_.
  std::vector<Json*> building_;
  std::vector<std::set<std::string>> keys_;
  std::string key_;
  std::size_t records_ = 0;
  // Each creature taken so far, with the index of the record that gave it.
  std::map<std::int16_t, std::size_t> seen_;
  PaletteContent content_;
  std::optional<std::string> refusal_;
};

}  // namespace

std::string PaletteJson::write(std::span<const ShownRecord> records, std::string_view file) {
  std::string text = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    text += i == 0 ? "\n  " : ",\n  ";
    text += writeRecord(records[i], file);
  }
  // No records give "[]" on one line; otherwise the closing bracket has a line to itself.
  return text + (records.empty() ? "]\n" : "\n]\n");
}

std::string PaletteJson::writeRecord(const ShownRecord& record, std::string_view file) {
  // An indent of -1 keeps the record on one line. With `replace`, a file name that is not valid
  // UTF-8 gets replacement characters, where the default would throw.
  return recordJson(record, file).dump(-1, ' ', false, Json::error_handler_t::replace);
}

PaletteReading PaletteJson::read(std::string_view text) {
  // An empty result is no refusal: the text then goes to the full reader, which can name the place
  // of what it refuses.
  if (auto content = json_fast::readCommonShape(text)) return std::move(*content);
  return readThoroughly(text);
}

PaletteReading PaletteJson::readThoroughly(std::string_view text) {
  std::size_t taken = 0;
  RecordReader reader(text, taken);
  // The returned bool can be ignored, since each callback that stops the parser has stored its
  // refusal, and result() looks there first.
  Json::sax_parse(CountingIterator(text.data(), &taken),
                  CountingIterator(text.data() + text.size(), &taken), &reader);
  return reader.result();
}

}  // namespace tindre
