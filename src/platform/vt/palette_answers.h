#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/picture_display.h"

namespace tindre::platform::vt {

// The terminal's palette entries that a picture drawn as cells takes its colours from: the top of
// the grey ramp, which the views, drawn in 24-bit colour where entries are used at all, never need.
// One entry a colour of the picture.
constexpr int firstPictureEntry = 256 - static_cast<int>(IndexedPicture::maxColours);
constexpr int pictureEntryCount = static_cast<int>(IndexedPicture::maxColours);

// An entry's colour as a terminal tells it: 16 bits a channel, so that it is put back exactly as
// it was, whatever number of digits the answer had.
struct EntryColour {
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;
  friend bool operator==(const EntryColour&, const EntryColour&) = default;
};

// What the terminal answered of its palette so far, by entry number.
using PaletteAnswers = std::array<std::optional<EntryColour>, 256>;

// The picture's entries as they were before the program set any, in order from
// firstPictureEntry: what every way out puts back.
using PictureEntries = std::array<EntryColour, pictureEntryCount>;

// One OSC 4 that asks for every picture entry (ESC ] 4 ; N ; ? ; N+1 ; ? ... ST). A terminal
// answers each entry it has as ESC ] 4 ; N ; rgb:R/G/B, ended by ST or BEL, one answer for each
// or several in one; one that has no such query passes the command over.
std::string pictureEntriesQuery();

// The entries an OSC's text tells (what stands between ESC ] and its ST or BEL): "4", then one or
// more pairs of an entry number (0..255) and its colour as rgb: with 1 to 4 hex digits a channel.
// Nothing for any other text: another OSC, a query's own "?", a colour in another form, a number
// out of range, a channel of no or too many digits, anything more.
std::optional<std::vector<std::pair<int, EntryColour>>> parsePaletteAnswer(std::string_view text);

// The OSC 4 that sets an entry to this colour: two digits a channel where that says it exactly,
// four otherwise.
std::string entrySetting(int entry, const EntryColour& colour);

// The colour in 16 bits a channel that an 8-bit one is.
constexpr EntryColour entryColourOf(Rgb colour) {
  return {static_cast<std::uint16_t>(colour.red * 257), static_cast<std::uint16_t>(colour.green * 257),
          static_cast<std::uint16_t>(colour.blue * 257)};
}

}  // namespace tindre::platform::vt
