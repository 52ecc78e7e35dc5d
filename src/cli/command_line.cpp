// The option table and the one parse of the arguments into an action, or a usage error.
#include "cli/command_line.h"

#include <algorithm>
#include <vector>

#include "cli/message_text.h"

#ifndef TINDRE_VERSION
#error "the build defines TINDRE_VERSION from the project's version"
#endif

namespace tindre::cli {
namespace {

using Problem = std::optional<std::string>;

// One option: its short letter (or none), its long name, its line in --help, and what it does.
// Adding an option is one entry here and, where it needs one, its handler. The help of an option
// that takes a value starts with the value's name and a tab: "--name=VALUE" in the list.
struct OptionEntry {
  char shortName;
  std::string_view longName;
  std::string_view help;
  bool takesValue;  // given as --name=value
  Problem (*apply)(Invocation& invocation, std::string_view value);
};

Problem selectAction(Invocation& invocation, Action action, std::string_view name) {
  if (invocation.action != Action::Edit && invocation.action != action) {
    return "option '--" + std::string(name) + "' cannot be combined with another action";
  }
  invocation.action = action;
  return std::nullopt;
}

constexpr auto options = std::to_array<OptionEntry>({
    {'h', "help", "show this help and exit", false,
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Help, "help"); }},
    {'V', "version", "show the version and exit", false,
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Version, "version"); }},
    {'q', "quiet", "leave out the summary on standard error", false,
     [](Invocation& i, std::string_view) -> Problem {
       i.quiet = true;
       return std::nullopt;
     }},
    {'\0', "backup", "copy FILE to FILE.bak (or the next free .bak.N) first", false,
     [](Invocation& i, std::string_view) -> Problem {
       i.backup = true;
       return std::nullopt;
     }},
    {'\0', "grow", "with --set: a record past FILE's end lengthens it", false,
     [](Invocation& i, std::string_view) -> Problem {
       i.grow = true;
       return std::nullopt;
     }},
    {'\0', "set", "write the eight values without the grid", false,
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Set, "set"); }},
    {'\0', "show", "print records and their colours without the grid", false,
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Show, "show"); }},
    {'\0', "no-preview", "no colours beside the grid on a wide terminal", false,
     [](Invocation& i, std::string_view) -> Problem {
       i.preview = false;
       return std::nullopt;
     }},
    {'\0', "json", "with --show: print one JSON array", false,
     [](Invocation& i, std::string_view) -> Problem {
       i.json = true;
       return std::nullopt;
     }},
    {'\0', "colours", "DEPTH\tdraw in 24bit, 256, 16 or none colours (over NO_COLOR)", true,
     [](Invocation& i, std::string_view value) -> Problem {
       i.colours = platform::vt::parseColourDepth(value);
       if (i.colours) return std::nullopt;
       return "option '--colours' takes 24bit, 256, 16 or none, not '" + std::string(value) + "'";
     }},
});

const OptionEntry* findLong(std::string_view name) {
  for (const OptionEntry& option : options) {
    if (option.longName == name) return &option;
  }
  return nullptr;
}

const OptionEntry* findShort(char letter) {
  for (const OptionEntry& option : options) {
    if (option.shortName != '\0' && option.shortName == letter) return &option;
  }
  return nullptr;
}

Problem applyLong(Invocation& invocation, std::string_view argument) {
  const std::string_view body = argument.substr(2);
  const std::size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  const OptionEntry* option = findLong(name);
  if (!option) return "unknown option '--" + std::string(name) + "'";
  if (equals == std::string_view::npos) {
    if (option->takesValue) return "option '--" + std::string(name) + "' needs a value";
    return option->apply(invocation, {});
  }
  if (!option->takesValue) return "option '--" + std::string(name) + "' takes no value";
  return option->apply(invocation, body.substr(equals + 1));
}

Problem applyShortGroup(Invocation& invocation, std::string_view argument) {
  for (const char letter : argument.substr(1)) {
    const OptionEntry* option = findShort(letter);
    if (!option) return "unknown option '-" + std::string(1, letter) + "'";
    if (Problem problem = option->apply(invocation, {})) return problem;
  }
  return std::nullopt;
}

// How many operands each action takes.
struct OperandShape {
  Action action;
  std::size_t least;
  std::size_t most;
  std::string_view missing;  // what a missing operand's message says is needed
};

constexpr std::array<OperandShape, 5> operandShapes{{
    {Action::Edit, 0, 2, ""},
    {Action::Help, 0, 0, ""},
    {Action::Version, 0, 0, ""},
    {Action::Set, 10, 10, "--set needs FILE, CREATURE and eight values"},
    {Action::Show, 1, 2, "--show needs FILE"},
}};

Problem placeOperands(Invocation& invocation, const std::vector<std::string_view>& operands) {
  const OperandShape& shape =
      *std::find_if(operandShapes.begin(), operandShapes.end(),
                    [&](const OperandShape& s) { return s.action == invocation.action; });
  if (operands.size() > shape.most) {
    return "extra argument '" + std::string(operands[shape.most]) + "'";
  }
  if (operands.size() < shape.least) return std::string(shape.missing);
  if (!operands.empty()) invocation.file = std::string(operands[0]);
  if (operands.size() > 1) invocation.creature = std::string(operands[1]);
  for (std::size_t k = 2; k < operands.size() && k - 2 < invocation.values.size(); ++k)
    invocation.values[k - 2] = std::string(operands[k]);
  if (invocation.backup && !invocation.file && invocation.action == Action::Edit) {
    return "option '--backup' needs FILE";
  }
  if (invocation.grow && invocation.action != Action::Set) return "option '--grow' goes with --set";
  if (invocation.json && invocation.action != Action::Show)
    return "option '--json' goes with --show";
  if (invocation.backup && invocation.action == Action::Show) {
    return "option '--backup' does not go with --show";
  }
  return std::nullopt;
}

// "-" alone is an operand (a file name), and so is a negative number: no option is a digit.
bool looksLikeOption(std::string_view argument) {
  if (argument.size() < 2 || argument[0] != '-') return false;
  return !(argument[1] == '.' || (argument[1] >= '0' && argument[1] <= '9'));
}

}  // namespace

ParsedCommandLine CommandLine::parse(std::span<const std::string_view> arguments) {
  Invocation invocation;
  std::vector<std::string_view> operands;
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    Problem problem;
    if (optionsEnded || !looksLikeOption(argument)) {
      operands.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument[1] == '-') {
      problem = applyLong(invocation, argument);
    } else {
      problem = applyShortGroup(invocation, argument);
    }
    if (problem) return UsageError{*problem};
  }
  if (Problem problem = placeOperands(invocation, operands)) return UsageError{*problem};
  return invocation;
}

ParsedCommandLine CommandLine::parse(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parse(arguments);
}

constexpr std::size_t helpColumn = 23;

std::string CommandLine::helpText() {
  std::string text =
      "Usage: tindre [OPTION]... [FILE [CREATURE]]\n"
      "       tindre --set [OPTION]... FILE CREATURE V0 V1 V2 V3 V4 V5 V6 V7\n"
      "       tindre --show [--json] FILE [CREATURES]\n"
      "Edit the 8-byte palette record of one creature in a ROM image.\n"
      "\n"
      "Without FILE the editor asks for the file name (an 8.3 name) and the creature.\n"
      "FILE is a host path, used as it stands; it must exist. CREATURE is typed ahead\n"
      "at \"tind:\". Each value prompt writes its byte at once; an empty line writes 0.\n"
      "With --set each value is a number as at the prompts (12, &HFF, 1e2) or \"=\"\n"
      "to keep that byte; every value is checked before any byte is written.\n"
      "With --show each record of CREATURES (one number or a range such as 1-20;\n"
      "default 1) is printed with its four colours; nothing is written.\n"
      "\n"
      "Options:\n";
  for (const OptionEntry& option : options) {
    std::string names = option.shortName != '\0' ? std::string("  -") + option.shortName + ", "
                                                 : std::string("      ");
    names += "--" + std::string(option.longName);
    std::string_view help = option.help;
    if (const std::size_t tab = help.find('\t');
        option.takesValue && tab != std::string_view::npos) {
      names += "=" + std::string(help.substr(0, tab));
      help.remove_prefix(tab + 1);
    }
    // One column for every description, wide enough for the longest name with its value.
    names.resize(std::max<std::size_t>(names.size() + 2, helpColumn), ' ');
    text += names + std::string(help) + "\n";
  }
  text += "  --" + std::string(helpColumn - 4, ' ') +
          "end of options\n"
          "\n"
          "A summary on standard error names the file, the record and its bytes.\n"
          "Exit status: 0 normal end or Ctrl+C, 1 after an error (with --set: a bad\n"
          "value), 2 usage error, 255 too little memory to start.\n";
  return text;
}

std::string CommandLine::versionText() {
  return std::string("tindre ") + TINDRE_VERSION + "\n";
}

std::string CommandLine::usageLine(const UsageError& error) {
  return "tindre: " + MessageText::printable(error.message) + "; see 'tindre --help'\n";
}

}  // namespace tindre::cli
