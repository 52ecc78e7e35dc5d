#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "palette/colour_format.h"
#include "picture/sprite_source.h"
#include "platform/console_services.h"
#include "platform/file_system.h"
#include "platform/vt/colour_depth.h"

namespace tindre::cli {

// The creatures a --show names: one number, or an inclusive range "first-last".
struct CreatureRange {
  std::int16_t first = 1;
  std::int16_t last = 1;
  friend bool operator==(const CreatureRange&, const CreatureRange&) = default;
};

struct ShowArguments {
  std::string file;                      // a host path, used as it stands
  std::string creatures = "1";           // as given: "25" or "1-251"
  ShowFormat format = ShowFormat::Text;  // gpl, pal: four entries a creature; png: the first
  picture::SpriteSource* sprites = nullptr;  // --sprite's pictures, when given
  int scale = 1;                             // --format=png's
};

// Where --show's text goes: standard output and standard error in the tool, strings in a test.
// False when the text did not all arrive.
using TextSink = std::function<bool(std::string_view)>;

struct ShowOutput {
  TextSink out;
  TextSink err;
  bool swatches = false;  // standard output is a terminal that shows colour
  bool terminal = false;  // standard output is a terminal: no PNG is written there
  platform::vt::ColourDepth depth = platform::vt::ColourDepth::TrueColour;  // the swatches' colours
};

// `tindre --show FILE [CREATURES]`: each creature's record, its bytes and its four colours, one
// line each or one JSON array. It reads through the same palette table and file channel as the
// editor, opens the file for reading only, and never writes or creates anything.
class ShowCommand {
 public:
  static int run(const ShowArguments& arguments, platform::FileSystem& files, ShowOutput output);

  // "7" or "1-251", creatures 1..32767 with first <= last; nothing for any other text.
  static std::optional<CreatureRange> parseCreatures(std::string_view text);
  // Whether standard output is a terminal that shows colour: a terminal, NO_COLOR unset or
  // empty, and TERM set and not "dumb".
  static bool showsColour(const platform::ConsoleServices& console);
  // The swatches' output for a terminal: none where it shows no colour, else at the depth asked
  // for or, without one, the depth its environment promises (as the grid's is decided).
  static ShowOutput outputFor(const platform::ConsoleServices& console,
                              std::optional<platform::vt::ColourDepth> asked, TextSink out,
                              TextSink err);
  // A picture as lines of half-block cells, two pixels a cell, at the depth; clear pixels show
  // the terminal's own background.
  static std::string halfBlockLines(const platform::IndexedPicture& picture,
                                    platform::vt::ColourDepth depth);
  // Two cells in the colour at the depth, and the colour taken off again.
  static std::string swatch(
      Rgb rgb, platform::vt::ColourDepth depth = platform::vt::ColourDepth::TrueColour);
};

}  // namespace tindre::cli
