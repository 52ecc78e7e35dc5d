// Any bytes as a palette file: the records it gives or a refusal with its place, never a crash or
// an exception. What it gives holds: a JSON palette's creatures are 1 to 32767 and each once, a
// GIMP or JASC-PAL palette gives one record and no creature; a refusal names its place; and every
// record, written back as each format, reads back as the same bytes (bit 15 aside for the 8-bit
// formats), and four entries from any entry give one record or a refusal with its place. The
// same bytes as a colour typed for --rgb make a value or a refusal.

#include "palette/palette_file.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "palette/colour_forms.h"
#include "palette/gimp_palette.h"
#include "palette/jasc_palette.h"
#include "palette/palette_json.h"

namespace {

using namespace tindre;

void check(bool holds) {
  if (!holds) std::abort();
}

const PaletteContent& contentOf(const PaletteReading& reading) {
  check(std::holds_alternative<PaletteContent>(reading));
  return std::get<PaletteContent>(reading);
}

// "line 3, column 5: ...", "creature 25: ...", "record 2: ...".
bool namesItsPlace(std::string_view refusal) {
  const auto number = [&refusal](std::string_view before) {
    if (!refusal.starts_with(before)) return false;
    refusal.remove_prefix(before.size());
    const std::size_t digits = refusal.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos) return false;
    refusal.remove_prefix(digits);
    return true;
  };
  const bool placed =
      number("line ") ? number(", column ") : number("creature ") || number("record ");
  return placed && refusal.starts_with(": ") && refusal.size() > 2;
}

void checkRoundTrips(const PaletteEntry& entry) {
  RecordBytes colours = entry.bytes;
  for (std::size_t k = 1; k < colours.size(); k += 2) colours[k] &= 0x7F;
  check(contentOf(PaletteFile::read(GimpPalette::write(entry.bytes, "x"))).entries.front().bytes ==
        colours);
  check(contentOf(PaletteFile::read(JascPalette::write(entry.bytes))).entries.front().bytes ==
        colours);
  const ShownRecord shown{entry.creature.value_or(1), 0, entry.bytes, false};
  const PaletteContent json = contentOf(PaletteFile::read(PaletteJson::write({&shown, 1}, "f")));
  check(json.entries.size() == 1 && json.entries.front().bytes == entry.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PaletteReading reading = PaletteFile::read(text);
  // The fast reader of the common shape gives what the thorough one gives.
  if (PaletteFile::formatOf(text) == PaletteFormat::Json) {
    check(reading == PaletteJson::readThoroughly(text));
  }
  // Four entries of a larger palette, from an entry the input picks: one record, or a refusal
  // with its place.
  const PaletteReading entries = PaletteFile::read(text, size % 19);
  if (const auto* refusal = std::get_if<std::string>(&entries)) {
    check(namesItsPlace(*refusal));
  } else {
    check(std::get<PaletteContent>(entries).entries.size() == 1);
  }
  if (const auto* refusal = std::get_if<std::string>(&reading)) {
    check(namesItsPlace(*refusal));
  } else {
    const PaletteContent& content = std::get<PaletteContent>(reading);
    check(!content.entries.empty() || content.format == PaletteFormat::Json);
    std::set<std::int16_t> creatures;
    for (const PaletteEntry& entry : content.entries) {
      if (content.format == PaletteFormat::Json) {
        check(entry.creature && *entry.creature >= 1 && creatures.insert(*entry.creature).second);
      } else {
        check(!entry.creature && content.entries.size() == 1);
      }
      checkRoundTrips(entry);
    }
  }
  const auto colour = ColourForms::read(text);
  if (const auto* typed = std::get_if<TypedColour>(&colour)) check(typed->value || !typed->note);
  return 0;
}
