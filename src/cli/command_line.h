#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/vt/colour_depth.h"

namespace tindre::cli {

// What the command line asks for.
enum class Action { Edit, Help, Version, Set, Show };

struct Invocation {
  Action action = Action::Edit;
  bool quiet = false;   // no summary on standard error
  bool backup = false;  // copy the image beside it before the first write
  bool grow = false;    // --set may write a record that is not wholly inside the file
  bool json = false;    // --show prints one JSON array
  bool preview = true;  // the record's colours beside the grid on a wide terminal
  // The colours the grid is drawn in; nothing leaves it to the environment.
  std::optional<platform::vt::ColourDepth> colours;
  // The image as a host path, and the creature typed ahead at "tind:" (with --show, the
  // creatures to print: one number or a range).
  std::optional<std::string> file;
  std::optional<std::string> creature;
  // The batch form's eight values, as typed; "=" keeps a byte.
  std::array<std::string, 8> values;
  friend bool operator==(const Invocation&, const Invocation&) = default;
};

// A refused command line: one line for standard error, without the program's name.
struct UsageError {
  std::string message;
  friend bool operator==(const UsageError&, const UsageError&) = default;
};

using ParsedCommandLine = std::variant<Invocation, UsageError>;

// The options, parsed once, in one place: short options (grouped too), long ones with "=value",
// and "--" to end them.
class CommandLine {
 public:
  static constexpr int usageExitCode = 2;

  // The arguments after the program's name.
  static ParsedCommandLine parse(std::span<const std::string_view> arguments);
  static ParsedCommandLine parse(int argc, const char* const* argv);

  static std::string helpText();
  static std::string versionText();
  // The line a usage error shows on standard error, with its pointer at --help.
  static std::string usageLine(const UsageError& error);
};

}  // namespace tindre::cli
