// The command line under arbitrary arguments (the input split at each zero byte). A parse gives an
// Invocation or a refusal whose line for standard error is one printable line; an Invocation
// spelled back as options and operands, a value attached or as the next word, parses to itself;
// "--" makes every later argument an operand, whatever option stands before it. Each argument is
// also read as --show's creatures, against a plain reading of "N" and "A-B" here; as FILE, whose
// typed-ahead line must give back at "file name?:" the name the prompt shows, each of its keys
// typed into the line; and as host text for a message, which must come out free of control codes.
#include "cli/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/show_command.h"
#include "console/line_editor.h"
#include "console/line_entry.h"
#include "editor/typed_ahead.h"
#include "platform/key_source.h"
#include "platform/vt/colour_depth.h"
#include "text/message_text.h"

namespace {

using tindre::cli::Action;
using tindre::cli::CommandLine;
using tindre::cli::Invocation;
using tindre::cli::UsageError;

void check(bool holds) {
  if (!holds) std::abort();
}

// No C0 code, DEL or UTF-8 C1 code: nothing a terminal would act on.
bool holdsNoControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return false;
    }
  }
  return true;
}

tindre::cli::ParsedCommandLine parse(const std::vector<std::string>& arguments) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  return CommandLine::parse(views);
}

void checkRefusal(const UsageError& error) {
  check(!error.message.empty());
  const std::string line = CommandLine::usageLine(error);
  check(line.back() == '\n');
  check(holdsNoControl(std::string_view(line).substr(0, line.size() - 1)));
}

std::string_view optionOf(Action action) {
  switch (action) {
    case Action::Help:
      return "--help";
    case Action::Version:
      return "--version";
    case Action::Set:
      return "--set";
    case Action::Show:
      return "--show";
    case Action::Rgb:
      return "--rgb";
    case Action::Load:
      return "--load";
    case Action::Pick:
      return "--pick";
    case Action::Diff:
      return "--diff";
    case Action::Find:  // spelled with its colour
    case Action::Edit:
      break;
  }
  return {};
}

std::vector<std::string> operandsOf(const Invocation& invocation) {
  std::vector<std::string> operands;
  if (invocation.file) operands.push_back(*invocation.file);
  if (invocation.palette) operands.push_back(*invocation.palette);
  if (invocation.otherFile) operands.push_back(*invocation.otherFile);
  if (invocation.creature) operands.push_back(*invocation.creature);
  const std::size_t values = invocation.action == Action::Set   ? invocation.values.size()
                             : invocation.action == Action::Rgb ? 4
                                                                : 0;
  for (std::size_t k = 0; k < values; ++k) operands.push_back(invocation.values[k]);
  return operands;
}

// The invocation as arguments, every operand behind "--"; a value attached to its option's name,
// or as the next word after its other spelling cut to a prefix.
std::vector<std::string> spelled(const Invocation& invocation, bool valuesApart) {
  std::vector<std::string> arguments;
  if (invocation.action != Action::Edit && invocation.action != Action::Find)
    arguments.emplace_back(optionOf(invocation.action));
  if (invocation.colour) {
    if (valuesApart) {
      arguments.emplace_back("--fin");
      arguments.push_back(*invocation.colour);
    } else {
      arguments.push_back("--find=" + *invocation.colour);
    }
  }
  if (invocation.near) arguments.push_back("--near=" + std::to_string(*invocation.near));
  if (invocation.quiet) arguments.emplace_back("-q");
  if (invocation.backup) arguments.emplace_back("--backup");
  if (invocation.format) {
    static constexpr std::array<std::string_view, 4> formats{"text", "json", "gpl", "pal"};
    arguments.push_back("--format=" + std::string(formats[static_cast<int>(*invocation.format)]));
  }
  if (invocation.grow) arguments.emplace_back("--grow");
  if (invocation.dryRun) arguments.emplace_back("--dry-run");
  if (invocation.patch) arguments.push_back("--patch=" + *invocation.patch);
  if (!invocation.preview) arguments.emplace_back("--no-preview");
  if (invocation.colours) {
    const std::string depth(tindre::platform::vt::colourDepthName(*invocation.colours));
    if (valuesApart) {
      arguments.emplace_back("--colo");
      arguments.push_back(depth);
    } else {
      arguments.push_back("--colours=" + depth);
    }
  }
  arguments.emplace_back("--");
  const auto operands = operandsOf(invocation);
  arguments.insert(arguments.end(), operands.begin(), operands.end());
  return arguments;
}

void checkParse(const std::vector<std::string>& arguments, std::size_t endAt) {
  const auto parsed = parse(arguments);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    checkRefusal(*error);
  } else {
    const Invocation& invocation = std::get<Invocation>(parsed);
    for (const bool valuesApart : {false, true}) {
      const auto again = parse(spelled(invocation, valuesApart));
      check(std::holds_alternative<Invocation>(again) && std::get<Invocation>(again) == invocation);
    }
  }

  // With "--" put in, whatever follows is an operand, in order, however it looks.
  std::vector<std::string> ended(arguments.begin(), arguments.begin() + endAt);
  ended.emplace_back("--");
  ended.insert(ended.end(), arguments.begin() + endAt, arguments.end());
  const auto endedParse = parse(ended);
  if (const auto* error = std::get_if<UsageError>(&endedParse)) {
    checkRefusal(*error);
    return;
  }
  const std::vector<std::string> operands = operandsOf(std::get<Invocation>(endedParse));
  const std::size_t after = arguments.size() - endAt;
  check(operands.size() >= after);
  for (std::size_t k = 0; k < after; ++k) {
    check(operands[operands.size() - after + k] == arguments[endAt + k]);
  }
}

// "N" or "A-B": decimal digits only, each number 1 to 32767, A at most B.
std::optional<long> plainNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 32767) return std::nullopt;
  }
  if (value < 1) return std::nullopt;
  return value;
}

void checkCreatures(std::string_view text) {
  const auto range = tindre::cli::ShowCommand::parseCreatures(text);
  std::optional<long> first;
  std::optional<long> last;
  if (const std::size_t dash = text.find('-'); dash == std::string_view::npos) {
    first = last = plainNumber(text);
  } else {
    first = plainNumber(text.substr(0, dash));
    last = plainNumber(text.substr(dash + 1));
  }
  const bool expected = first && last && *first <= *last;
  check(range.has_value() == expected);
  if (range) check(range->first == *first && range->last == *last);
}

// What the name prompt must give back: the shown name itself, unless the entry could not take it
// as it stands (a comma, outer blanks, a quote first); then, quoted, with each quote shown as "?"
// and cut to fit between the quotes of one line.
std::string expectedName(const std::string& shown) {
  const bool asItStands =
      shown.find(',') == std::string::npos &&
      (shown.empty() || (shown.front() != ' ' && shown.back() != ' ' && shown.front() != '"'));
  if (asItStands) return shown;
  std::string inner = shown.substr(0, tindre::LineEntry::maxLineLength - 2);
  for (char& c : inner) {
    if (c == '"') c = '?';
  }
  return inner;
}

void checkTypedAheadName(std::string_view file) {
  const std::string shown = tindre::TypedAhead::shownText(file);
  check(shown.size() <= tindre::LineEntry::maxLineLength);
  const std::string line = tindre::TypedAhead::nameLine(file);
  check(line.size() <= tindre::LineEntry::maxLineLength);
  // Every key of the line goes into the line as typed: none edits, is dropped or ends it.
  for (const char c : line) {
    const tindre::platform::Key key{static_cast<std::uint8_t>(c), 0};
    check(tindre::meaningOfKey(key).verb == tindre::EditVerb::Type);
  }
  const auto values = tindre::LineEntry::valuesOf(line, {tindre::ItemKind::Text});
  check(values && values->size() == 1);
  check(std::get<std::string>(values->front()) == expectedName(shown));
  check(tindre::TypedAhead::lines(file, std::nullopt) == line + '\r');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> arguments;
  std::size_t from = 0;
  while (!input.empty() && from <= input.size() && arguments.size() < 24) {
    const std::size_t zero = std::min(input.find('\0', from), input.size());
    arguments.emplace_back(input.substr(from, zero - from));
    from = zero + 1;
  }
  checkParse(arguments, data[0] % (arguments.size() + 1));
  for (const std::string& argument : arguments) {
    checkCreatures(argument);
    checkTypedAheadName(argument);
    check(holdsNoControl(tindre::text::MessageText::printable(argument)));
  }
  return 0;
}
