#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/vt/colour_depth.h"

namespace tindre::cli {

// What the command line asks for.
enum class Action { Edit, Help, Version, Set, Show, Rgb, Load, Pick, Find, Diff };

// What --show prints: lines, one JSON array, one creature's colours as a GIMP or JASC-PAL
// palette, or one creature's two looks (or its four colours) as a PNG picture.
enum class ShowFormat { Text, Json, Gpl, Pal, Png };

struct Invocation {
  Action action = Action::Edit;
  bool quiet = false;                // no summary on standard error
  bool backup = false;               // copy the image beside it before the first write
  std::optional<ShowFormat> format;  // --format or --json, which go with --show
  bool grow = false;                 // a record not wholly inside FILE is written all the same
  bool dryRun = false;               // say what would change, write nothing
  // Write the change as an IPS or BPS patch to this path instead; FILE is only read.
  std::optional<std::string> patch;
  bool preview = true;  // the record's colours beside the grid on a wide terminal
  // The colours the grid is drawn in; nothing leaves it to the environment.
  std::optional<platform::vt::ColourDepth> colours;
  // The image as a host path, and the creature typed ahead at "tind:" (with --show, the
  // creatures to print: one number or a range).
  std::optional<std::string> file;
  std::optional<std::string> creature;
  // The batch form's eight values, as typed; "=" keeps a byte. --rgb's four colours are the
  // first four.
  std::array<std::string, 8> values;
  // --load's palette file ("-" for standard input).
  std::optional<std::string> palette;
  // --entries: the four colours of a GIMP or JASC-PAL palette from this entry on (0 the first).
  std::optional<std::uint32_t> entries;
  // The creature's picture: a PNG, or a folder of N.png for creature N.
  std::optional<std::string> sprite;
  // --format=png's whole-number scale.
  std::optional<int> scale;
  // --find's colour, as typed (any form --rgb takes but "="), and --near's distance in 5-bit
  // steps on each channel.
  std::optional<std::string> colour;
  std::optional<int> near;
  // --diff's second image, as a host path (the first is FILE).
  std::optional<std::string> otherFile;
  friend bool operator==(const Invocation&, const Invocation&) = default;
};

// A refused command line: one line for standard error, without the program's name.
struct UsageError {
  std::string message;
  friend bool operator==(const UsageError&, const UsageError&) = default;
};

using ParsedCommandLine = std::variant<Invocation, UsageError>;

// One option of the table: adding an option is one entry and its handler.
struct OptionEntry {
  char shortName;              // '\0' for none
  std::string_view longName;   // without the leading "--"
  std::string_view valueName;  // what --help calls its value; empty when it takes none
  // The values it takes when they are a fixed few, blank-separated (completion offers them).
  std::string_view choices;
  std::string_view help;
  // Records the option (and its value) in the invocation; the refusal's text otherwise.
  std::optional<std::string> (*apply)(Invocation& invocation, std::string_view value);
  constexpr bool takesValue() const { return !valueName.empty(); }
};

// Another spelling of a long option, taken and listed in --help beside it.
struct OptionAlias {
  std::string_view alias;
  std::string_view longName;
};

// The options, parsed once, in one place, by the rules users of GNU tools type without thinking:
// a long option's value attached ("--colours=256") or as the next word ("--colours 256"), any
// unique prefix of a long option ("--sh"), short options bundled ("-qV"), options after operands
// too, and "--" to end them.
class CommandLine {
 public:
  // The arguments after the program's name.
  static ParsedCommandLine parse(std::span<const std::string_view> arguments);
  static ParsedCommandLine parse(int argc, const char* const* argv);

  static std::span<const OptionEntry> options();
  static std::span<const OptionAlias> aliases();

  static std::string helpText();
  static std::string versionText();
  // The line a usage error shows on standard error, with its pointer at --help.
  static std::string usageLine(const UsageError& error);
};

}  // namespace tindre::cli
