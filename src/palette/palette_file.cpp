// A palette file's format, told by how it starts, and the reader for it.
#include "palette/palette_file.h"

#include "palette/gimp_palette.h"
#include "palette/jasc_palette.h"
#include "palette/palette_json.h"

namespace tindre {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// A leading mark would otherwise keep the text from starting with either magic string.
std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  return text;
}

}  // namespace

// The two magic strings must stand at the very start, while JSON may follow blanks and is told by
// its first bracket alone. Whether the rest is well formed is left to the reader.
std::optional<PaletteFormat> PaletteFile::formatOf(std::string_view text) {
  text = withoutByteOrderMark(text);
  if (text.starts_with(GimpPalette::magic)) return PaletteFormat::Gimp;
  if (text.starts_with(JascPalette::magic)) return PaletteFormat::Jasc;
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && (text[first] == '[' || text[first] == '{')) {
    return PaletteFormat::Json;
  }
  return std::nullopt;
}

PaletteReading PaletteFile::read(std::string_view text, std::optional<std::size_t> first) {
  // An unknown format takes the Json branch only to leave the switch; the check after it refuses
  // the text before any JSON is read.
  switch (formatOf(text).value_or(PaletteFormat::Json)) {
    case PaletteFormat::Gimp:
      return GimpPalette::read(withoutByteOrderMark(text), first);
    case PaletteFormat::Jasc:
      return JascPalette::read(withoutByteOrderMark(text), first);
    case PaletteFormat::Json:
      break;
  }
  if (!formatOf(text)) {
    return std::string(
        "line 1, column 1: not a palette (the JSON of --show --json, a GIMP "
        "palette or a JASC-PAL file)");
  }
  // Refused rather than ignored, so that a caller who picks entries is not handed the whole
  // palette instead.
  if (first) {
    return std::string(
        "line 1, column 1: a JSON palette names its creatures; --entries picks four colours of a "
        "GIMP or JASC-PAL palette");
  }
  return PaletteJson::read(text);
}

}  // namespace tindre
