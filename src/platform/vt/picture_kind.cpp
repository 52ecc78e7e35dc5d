// How a terminal draws pictures, from its colours, its environment and its answers.
#include "platform/vt/picture_kind.h"

#include <string>

namespace tindre::platform::vt {
namespace {

// An unset variable counts as empty text, so it matches neither name; both comparisons are exact,
// case included.
bool namesITerm2(const EnvironmentLookup& environment) {
  // LC_TERMINAL is iTerm2's own, and travels over ssh where TERM_PROGRAM does not.
  return environment("TERM_PROGRAM").value_or("") == "iTerm.app" ||
         environment("LC_TERMINAL").value_or("") == "iTerm2";
}

}  // namespace

PictureKind decidePictureKind(ColourDepth depth, const EnvironmentLookup& environment,
                              const GraphicsAnswers& answers) {
  if (depth == ColourDepth::None) return PictureKind::None;
  // Comes before the answers and the name check: the variables that name iTerm2 are inherited by
  // programs started inside a multiplexer, and would otherwise select inline images there.
  if (insideMultiplexer(environment)) return PictureKind::Cells;
  if (answers.kittyGraphics) return PictureKind::KittyGraphics;
  if (answers.sixel) return PictureKind::Sixel;
  // Reached only when neither protocol was answered: with LC_TERMINAL at "iTerm2" and sixel true,
  // the result is still Sixel.
  if (namesITerm2(environment)) return PictureKind::InlineImages;
  return PictureKind::Cells;
}

std::optional<PictureEntries> decidePictureEntries(ColourDepth depth,
                                                   const EnvironmentLookup& environment,
                                                   const PaletteAnswers& answers) {
  if (depth != ColourDepth::TrueColour) return std::nullopt;
  if (insideMultiplexer(environment)) return std::nullopt;
  PictureEntries entries{};
  for (int i = 0; i < pictureEntryCount; ++i) {
    // The answers are indexed by palette entry, the result from 0: its element 0 holds the colour
    // of entry firstPictureEntry.
    const std::optional<EntryColour>& answered =
        answers[static_cast<std::size_t>(firstPictureEntry + i)];
    // One missing answer discards the colours already gathered, so a caller never gets a partly
    // filled set.
    if (!answered) return std::nullopt;
    entries[static_cast<std::size_t>(i)] = *answered;
  }
  return entries;
}

}  // namespace tindre::platform::vt
