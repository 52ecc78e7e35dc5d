// How a terminal draws pictures, from its colours, its environment and its answers.
#include "platform/vt/picture_kind.h"

#include <string>

namespace tindre::platform::vt {
namespace {

bool namesITerm2(const EnvironmentLookup& environment) {
  // LC_TERMINAL is iTerm2's own, and travels over ssh where TERM_PROGRAM does not.
  return environment("TERM_PROGRAM").value_or("") == "iTerm.app" ||
         environment("LC_TERMINAL").value_or("") == "iTerm2";
}

}  // namespace

PictureKind decidePictureKind(ColourDepth depth, const EnvironmentLookup& environment,
                              const GraphicsAnswers& answers) {
  if (depth == ColourDepth::None) return PictureKind::None;
  if (insideMultiplexer(environment) || !environment("TMUX").value_or("").empty())
    return PictureKind::Cells;
  if (answers.kittyGraphics) return PictureKind::KittyGraphics;
  if (answers.sixel) return PictureKind::Sixel;
  if (namesITerm2(environment)) return PictureKind::InlineImages;
  return PictureKind::Cells;
}

bool paletteEntriesSettable(ColourDepth depth, const EnvironmentLookup& environment) {
  if (depth != ColourDepth::TrueColour) return false;
  if (insideMultiplexer(environment) || !environment("TMUX").value_or("").empty()) return false;
  if (!environment("KONSOLE_VERSION").value_or("").empty()) return false;
  return terminalNamesItself(environment);
}

}  // namespace tindre::platform::vt
