// The option table and the one parse of the arguments into an action, or a usage error.
//
// The table is parsed here rather than through getopt_long: the parse is a pure function of its
// arguments (getopt keeps its state in globals and permutes argv), its refusals read the same on
// every host (glibc and mingw-w64 word theirs differently, and print them themselves), and a
// negative number stays an operand, as --set's values need ("-0.4"), where getopt would take it
// for a bundle of short options.
#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#include "cli/batch_set.h"
#include "cli/patch_output.h"
#include "cli/show_command.h"
#include "palette/colour_forms.h"
#include "picture/picture_export.h"
#include "text/message_text.h"

#ifndef TINDRE_VERSION
#error "the build defines TINDRE_VERSION from the project's version"
#endif

namespace tindre::cli {

using text::MessageText;

namespace {

using Problem = std::optional<std::string>;

// Past any palette's entries: a GIMP palette of the whole table holds 131,068.
constexpr std::uint32_t maximumEntry = 1u << 20;

// Edit stands for "no action chosen yet", so the first action option replaces it. Repeating the
// same option is accepted (--set --set), while a different second one (--set --show) is refused.
Problem selectAction(Invocation& invocation, Action action, std::string_view name) {
  if (invocation.action != Action::Edit && invocation.action != action) {
    return "option '--" + std::string(name) + "' cannot be combined with another action";
  }
  invocation.action = action;
  return std::nullopt;
}

// Both --format and --json end here, so they may be given together as long as they agree: --json
// --format=json passes, --json --format=text is refused. Whether the format suits the action is
// left to checkCombinations, because the action option may still follow.
Problem setFormat(Invocation& invocation, std::string_view value) {
  static constexpr std::array<std::pair<std::string_view, ShowFormat>, 5> formats{{
      {"text", ShowFormat::Text},
      {"json", ShowFormat::Json},
      {"gpl", ShowFormat::Gpl},
      {"pal", ShowFormat::Pal},
      {"png", ShowFormat::Png},
  }};
  for (const auto& [name, format] : formats) {
    if (name != value) continue;
    if (invocation.format && *invocation.format != format) {
      return std::string("options '--format' and '--json' ask for different formats");
    }
    invocation.format = format;
    return std::nullopt;
  }
  return "option '--format' takes text, json, gpl, pal or png, not '" + std::string(value) + "'";
}

// Only an empty value is refused here. "-" is accepted for now, since whether standard input is
// free depends on the action; checkPictureOptions decides that.
Problem setSprite(Invocation& invocation, std::string_view value) {
  if (value.empty()) return std::string("option '--sprite' needs a PNG file or a folder");
  invocation.sprite = std::string(value);
  return std::nullopt;
}

Problem setScale(Invocation& invocation, std::string_view value) {
  int scale = 0;
  const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), scale);
  // from_chars skips no spaces and stops at the first character that is no digit, so the end has
  // to be compared as well: "4x" reads as 4 but is refused. The status catches text with no number
  // and one too large for int.
  if (value.empty() || status != std::errc{} || end != value.data() + value.size() || scale < 1 ||
      scale > picture::PictureExport::maxScale) {
    return "option '--scale' takes a whole number 1 to " +
           std::to_string(picture::PictureExport::maxScale) + ", not '" + std::string(value) + "'";
  }
  invocation.scale = scale;
  return std::nullopt;
}

// Checked while parsing, so that an output name of an unknown kind is a usage error before any
// file is opened.
Problem setPatch(Invocation& invocation, std::string_view value) {
  if (!PatchOutput::kindOf(value)) {
    return "option '--patch' takes a file ending in .ips or .bps, not '" + std::string(value) + "'";
  }
  invocation.patch = std::string(value);
  return std::nullopt;
}

Problem setEntries(Invocation& invocation, std::string_view value) {
  std::uint32_t first = 0;
  const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), first);
  // The target is unsigned, so from_chars does not accept a minus sign and "-1" is refused as no
  // number. A value too large for 32 bits fails through the status, a smaller one past the limit
  // through the last test.
  if (value.empty() || status != std::errc{} || end != value.data() + value.size() ||
      first > maximumEntry) {
    return "option '--entries' takes the number of a palette's entry (0 for the first), not '" +
           std::string(value) + "'";
  }
  invocation.entries = first;
  return std::nullopt;
}

// The action is selected first, so --show --find=x complains about the two actions rather than
// about the colour.
Problem setFind(Invocation& invocation, std::string_view value) {
  if (Problem problem = selectAction(invocation, Action::Find, "find")) return problem;
  const auto read = ColourForms::read(value);
  if (const auto* refusal = std::get_if<std::string>(&read))
    return "option '--find': '" + std::string(value) + "': " + *refusal;
  // A form can be valid for --rgb and still hold no value, namely "=" to keep a colour. There is
  // nothing to search for in that case.
  if (!std::get<TypedColour>(read).value)
    return "option '--find' takes a colour to look for, not '" + std::string(value) + "'";
  // The text is stored, not the value read from it; the reading above only proves that it can be
  // read.
  invocation.colour = std::string(value);
  return std::nullopt;
}

Problem setNear(Invocation& invocation, std::string_view value) {
  int steps = 0;
  const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), steps);
  // The target is signed, so "-1" does parse and needs the lower bound. A 5-bit channel runs from
  // 0 to 31, so 31 is the largest distance two channels can have: 0 asks for an exact match and 31
  // lets everything through.
  if (value.empty() || status != std::errc{} || end != value.data() + value.size() || steps < 0 ||
      steps > 31) {
    return "option '--near' takes a number of 5-bit steps 0 to 31, not '" + std::string(value) +
           "'";
  }
  invocation.near = steps;
  return std::nullopt;
}

// A repeated option replaces the earlier depth. A depth that is not recognised clears it, which
// does no harm because the returned problem ends the parse.
Problem setColours(Invocation& invocation, std::string_view value) {
  invocation.colours = platform::vt::parseColourDepth(value);
  if (invocation.colours) return std::nullopt;
  return "option '--colours' takes 24bit, 256, 16 or none, not '" + std::string(value) + "'";
}

// Parsing, prefix matching and the help text all run over this one table, and its order is the
// order of the help and of the names in an ambiguity message. Adding a long name can make a prefix
// ambiguous that used to be unique. Options without a value receive an empty text, which their
// functions ignore.
constexpr auto optionTable = std::to_array<OptionEntry>({
    {'h', "help", "", "", "show this help and exit",
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Help, "help"); }},
    {'V', "version", "", "", "show the version and exit",
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Version, "version"); }},
    {'q', "quiet", "", "", "leave out the summary on standard error",
     [](Invocation& i, std::string_view) -> Problem {
       i.quiet = true;
       return std::nullopt;
     }},
    {'\0', "backup", "", "", "copy FILE to FILE.bak (or the next free .bak.N) first",
     [](Invocation& i, std::string_view) -> Problem {
       i.backup = true;
       return std::nullopt;
     }},
    {'\0', "grow", "", "", "a record past FILE's end lengthens it",
     [](Invocation& i, std::string_view) -> Problem {
       i.grow = true;
       return std::nullopt;
     }},
    {'\0', "set", "", "", "write the eight values without the grid",
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Set, "set"); }},
    {'\0', "show", "", "", "print records and their colours without the grid",
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Show, "show"); }},
    {'\0', "pick", "", "", "pick the four colours on a full-screen colour picker",
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Pick, "pick"); }},
    {'\0', "no-preview", "", "", "no colours beside the grid on a wide terminal",
     [](Invocation& i, std::string_view) -> Problem {
       // This option clears a flag, so checkCombinations recognises its use by preview being
       // false.
       i.preview = false;
       return std::nullopt;
     }},
    {'\0', "rgb", "", "", "write the four colours without the grid",
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Rgb, "rgb"); }},
    {'\0', "load", "", "", "write the records a palette file gives",
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Load, "load"); }},
    {'\0', "find", "COLOUR", "", "list the records that hold COLOUR (as --rgb takes it)", setFind},
    {'\0', "near", "D", "", "with --find: each channel within D 5-bit steps", setNear},
    {'\0', "diff", "", "", "list the records that differ between two images",
     [](Invocation& i, std::string_view) { return selectAction(i, Action::Diff, "diff"); }},
    {'\0', "entries", "K", "",
     "with --load: four colours from entry K (0 the first)", setEntries},
    {'\0', "json", "", "", "with --show: the same as --format=json",
     [](Invocation& i, std::string_view) { return setFormat(i, "json"); }},
    {'\0', "format", "FORMAT", "text json gpl pal png",
     "with --show: text, json, gpl, pal or one creature as png", setFormat},
    {'\0', "sprite", "PNG", "",
     "the creature's picture: a PNG, or a folder of N.png", setSprite},
    {'\0', "scale", "N", "", "with --format=png: each pixel N by N (1 to 16)", setScale},
    {'\0', "patch", "OUT", "", "write the change to OUT.ips or OUT.bps instead of FILE", setPatch},
    {'\0', "dry-run", "", "", "say what would change and write nothing",
     [](Invocation& i, std::string_view) -> Problem {
       i.dryRun = true;
       return std::nullopt;
     }},
    {'\0', "colours", "DEPTH", "24bit 256 16 none",
     "draw in 24bit, 256, 16 or none colours (over NO_COLOR)", setColours},
});

// The second name of each row has to be spelled as a long name in optionTable. Prefix matching
// looks it up there and hands the resulting pointer on without testing it for null.
constexpr auto aliasTable = std::to_array<OptionAlias>({
    {"colors", "colours"},
});

// A word that starts with '-' and a digit or '.' is a number, so no short option may be one; and
// no short option takes a value yet (one would take the rest of its word or the next word).
constexpr bool shortNamesAreLetters() {
  // Evaluated at compile time. Rows whose short name is '\0' have none and are passed over.
  for (const OptionEntry& option : optionTable) {
    const char c = option.shortName;
    if (c != '\0' && (c == '.' || c == '-' || (c >= '0' && c <= '9') || option.takesValue()))
      return false;
  }
  return true;
}
// A table row that breaks the rule stops the build. Both looksLikeOption and applyShortGroup
// depend on it: the first reads "-4" as a number, the second passes no value.
static_assert(shortNamesAreLetters(), "a short option is a letter that takes no value");

// A name that is no alias comes back unchanged, so the caller can look up the result in either
// case.
std::string_view aliasTarget(std::string_view name) {
  for (const OptionAlias& alias : aliasTable) {
    if (alias.alias == name) return alias.longName;
  }
  return name;
}

// The pointer refers to the static table and stays valid for the whole run; null means no exact
// match.
const OptionEntry* optionNamed(std::string_view longName) {
  for (const OptionEntry& option : optionTable) {
    if (option.longName == longName) return &option;
  }
  return nullptr;
}

// The option a long name or alias stands for, spelled out or as a prefix that only one option's
// names start with.
std::variant<const OptionEntry*, std::string> findLong(std::string_view name) {
  const std::string given = "'--" + std::string(name) + "'";
  // An exact name or alias is settled before prefixes are tried, so a full name can never be
  // ambiguous, even if a longer option that starts with it is added.
  if (const OptionEntry* exact = optionNamed(aliasTarget(name))) return exact;
  std::vector<const OptionEntry*> candidates;
  // Collects options, not spellings. "--col" starts both colours and its alias colors, but both
  // lead to the same row, which is kept once, so the prefix counts as unique.
  const auto consider = [&](std::string_view spelling, std::string_view longName) {
    if (!spelling.starts_with(name)) return;
    const OptionEntry* option = optionNamed(longName);
    if (std::find(candidates.begin(), candidates.end(), option) == candidates.end())
      candidates.push_back(option);
  };
  for (const OptionEntry& option : optionTable) consider(option.longName, option.longName);
  for (const OptionAlias& alias : aliasTable) consider(alias.alias, alias.longName);
  if (candidates.empty()) return "unknown option " + given;
  if (candidates.size() == 1) return candidates.front();
  std::string names;
  // The list uses the long names in table order: "--s" gives "--set, --show, --sprite, --scale".
  for (const OptionEntry* option : candidates)
    names += (names.empty() ? "--" : ", --") + std::string(option->longName);
  return "option " + given + " is ambiguous (" + names + ")";
}

// The arguments, taken one word at a time; an option's value may take the next word.
class Words {
 public:
  // Keeps only a view, so the caller's array of words has to outlive this object.
  explicit Words(std::span<const std::string_view> words) : words_(words) {}
  bool empty() const { return next_ == words_.size(); }
  // Must not be called when empty() is true; the index is not checked.
  std::string_view take() { return words_[next_++]; }
  // The next word as a value. "--" is never one: it ends the options, whatever stands before it.
  std::optional<std::string_view> takeValue() {
    // Any other word is taken, even one that looks like an option: in "--near --diff" the value is
    // "--diff", which setNear then refuses. When nothing is taken the position does not move.
    if (empty() || words_[next_] == "--") return std::nullopt;
    return take();
  }

 private:
  std::span<const std::string_view> words_;
  std::size_t next_ = 0;
};

Problem applyLong(Invocation& invocation, std::string_view argument, Words& words) {
  const std::string_view body = argument.substr(2);
  // Split at the first '=', so later ones belong to the value: "--patch=a=b.ips" gives "a=b.ips",
  // and "--find==" gives "=". Without any '=' the position is npos, and the substr below takes the
  // whole body as the name.
  const std::size_t equals = body.find('=');
  // "--=x" has no name. An empty name would be a prefix of every option and be reported as
  // ambiguous.
  if (equals == 0) return "unknown option '" + std::string(argument) + "'";
  const auto found = findLong(body.substr(0, equals));
  if (const auto* refusal = std::get_if<std::string>(&found)) return *refusal;
  const OptionEntry& option = *std::get<const OptionEntry*>(found);
  // Messages from here on use the full name even where a prefix or an alias was typed.
  const std::string named = "option '--" + std::string(option.longName) + "'";
  if (!option.takesValue()) {
    // Even an empty value counts as one, so "--quiet=" is refused.
    if (equals != std::string_view::npos) return named + " takes no value";
    return option.apply(invocation, {});
  }
  // A value after '=' is passed on as it stands, even when it is empty or "--"; the next word is
  // not taken in its place.
  if (equals != std::string_view::npos) return option.apply(invocation, body.substr(equals + 1));
  // Taking the word here moves the shared position, so the loop in parse does not see it again as
  // an option or operand.
  const std::optional<std::string_view> value = words.takeValue();
  if (!value) return named + " needs a value";
  return option.apply(invocation, *value);
}

Problem applyShortGroup(Invocation& invocation, std::string_view argument) {
  // Each letter is an option of its own, applied from left to right: "-qh" sets quiet and then
  // selects help. The first unknown or refused letter ends the group.
  for (const char letter : argument.substr(1)) {
    const auto option = std::find_if(optionTable.begin(), optionTable.end(), [&](const auto& o) {
      // The test for '\0' keeps the rows without a short name from ever matching.
      return o.shortName != '\0' && o.shortName == letter;
    });
    if (option == optionTable.end()) return "unknown option '-" + std::string(1, letter) + "'";
    if (Problem problem = option->apply(invocation, {})) return problem;
  }
  return std::nullopt;
}

constexpr std::string_view creatureBounds = "1-32767";
// Ties the bounds quoted in the messages to the type the creature number is read into.
static_assert(std::numeric_limits<std::int16_t>::max() == 32767);

// The creature operand of a command, checked before anything runs: a bad one is a usage error.
enum class CreatureOperand {
  TypedAhead,  // the editor's: answered at "tind:" as if typed there
  One,         // one number, written as at "tind:"
  Range,       // one number or first-last, in decimal digits
};

Problem checkCreature(CreatureOperand kind, std::string_view typed) {
  const std::string shown = "'" + std::string(typed) + "'";
  switch (kind) {
    case CreatureOperand::TypedAhead:
      // Also what the help and version shapes name, although they accept no operands and so never
      // get here.
      return std::nullopt;
    case CreatureOperand::One:
      // This is the same conversion that BatchSet and ColourCommands run again later, which is why
      // ColourCommands can take the number out without testing for a refusal.
      if (std::holds_alternative<std::int16_t>(BatchSet::creatureOf(typed))) return std::nullopt;
      return "creature " + shown + ": not a number " + std::string(creatureBounds);
    case CreatureOperand::Range:
      // Only whether it parses matters here; the text is what gets stored, and checkPictureOptions
      // parses it again.
      if (ShowCommand::parseCreatures(typed)) return std::nullopt;
      return "creatures " + shown + ": not a number " + std::string(creatureBounds) +
             " or a range of them such as 1-20";
  }
  // Not reached for the three kinds above, each of which returns.
  return std::nullopt;
}

// Each action's operands: how many, what a missing one's message says is needed, and how its
// creature (the second operand) is checked.
struct CommandShape {
  Action action;
  // Both counts include FILE and, where it applies, CREATURE.
  std::size_t least;
  std::size_t most;
  std::string_view missing;
  CreatureOperand creature;
  // With either of these flags the second word is taken out first, and the creature is then the
  // third. At most one of the two may be set, since placeOperands would fill only the palette.
  bool paletteSecond = false;  // FILE PALETTE [CREATURE]
  bool fileSecond = false;     // FILE FILE [CREATURES]
};

// Every Action needs a row here, because placeOperands uses the search result without checking it.
// The counts follow from the operands: --set takes FILE, CREATURE and eight values, 10 in all, and
// --rgb the same with four colours, 6. The last two flags are false unless a row names them.
constexpr auto commandShapes = std::to_array<CommandShape>({
    {Action::Edit, 0, 2, "", CreatureOperand::TypedAhead},
    {Action::Help, 0, 0, "", CreatureOperand::TypedAhead},
    {Action::Version, 0, 0, "", CreatureOperand::TypedAhead},
    {Action::Set, 10, 10, "--set needs FILE, CREATURE and eight values", CreatureOperand::One},
    {Action::Show, 1, 2, "--show needs FILE", CreatureOperand::Range},
    {Action::Rgb, 6, 6, "--rgb needs FILE, CREATURE and four colours", CreatureOperand::One},
    {Action::Load, 2, 3, "--load needs FILE and PALETTE", CreatureOperand::One, true},
    {Action::Pick, 1, 2, "--pick needs FILE", CreatureOperand::One},
    {Action::Find, 1, 2, "--find needs FILE", CreatureOperand::Range},
    {Action::Diff, 2, 3, "--diff needs two files", CreatureOperand::Range, false, true},
});

// Means the actions that write from the command line alone. The editor and --pick can also write,
// but are left out because --patch, --dry-run and --grow do not go with them.
bool writes(Action action) {
  return action == Action::Set || action == Action::Rgb || action == Action::Load;
}

// --sprite goes where a creature is shown; --scale only where a picture is written.
Problem checkPictureOptions(const Invocation& invocation) {
  // False when no format was given, so --scale without --format is refused too.
  const bool png = invocation.format == ShowFormat::Png;
  if (invocation.scale && !png) return std::string("option '--scale' goes with --format=png");
  if (png && invocation.creature) {
    // Here the action is --show, the only one checkCombinations lets through with png. "5-5"
    // counts as one creature, "5-6" does not, and without an operand there is nothing to check
    // because the default is a single creature.
    const auto range = ShowCommand::parseCreatures(*invocation.creature);
    if (range && range->first != range->last) return std::string("--format=png prints one creature, not a range");
  }
  if (!invocation.sprite) return std::nullopt;
  const Action action = invocation.action;
  if (action != Action::Show && action != Action::Pick && action != Action::Edit)
    return std::string("option '--sprite' goes with --show, --pick or the editor");
  // No format at all counts as text, so a plain --show accepts --sprite.
  if (action == Action::Show && invocation.format && invocation.format != ShowFormat::Text && !png)
    return std::string("option '--sprite' goes with --show's text or png format");
  if (action != Action::Show && *invocation.sprite == "-")
    return std::string("option '--sprite' reads standard input only with --show: the keys come from there");
  return std::nullopt;
}

// The options that only some actions take, checked once the action is known.
Problem checkCombinations(const Invocation& invocation) {
  // Only the editor can start without FILE and ask for its name. The writing actions cannot reach
  // this point without one, because their least count includes it.
  if (invocation.backup && !invocation.file && invocation.action == Action::Edit) {
    return "option '--backup' needs FILE";
  }
  // The two actions that compare or search and write nothing; they share the rules on format and
  // backup below.
  const bool looks = invocation.action == Action::Find || invocation.action == Action::Diff;
  // --show takes all five formats, --find and --diff only text and json, and the other actions
  // none, not even text.
  if (invocation.format && invocation.action != Action::Show &&
      !(looks &&
        (*invocation.format == ShowFormat::Text || *invocation.format == ShowFormat::Json))) {
    return looks ? "--find and --diff print text or json"
                 : "option '--format' (or '--json') goes with --show, --find or --diff";
  }
  if (invocation.backup && (invocation.action == Action::Show || looks)) {
    return "option '--backup' does not go with --show, --find or --diff: nothing is written";
  }
  if (invocation.near && invocation.action != Action::Find) {
    return std::string("option '--near' goes with --find");
  }
  if (!invocation.preview && invocation.action == Action::Pick)
    return "option '--no-preview' does not go with --pick";
  // Either option leaves FILE unchanged: the result goes into a patch or nowhere.
  const bool onlyReads = invocation.patch || invocation.dryRun;
  // Tested before the clash of the two options, so --show with both is told about the action
  // first, naming --patch.
  if (onlyReads && !writes(invocation.action)) {
    return std::string(invocation.patch ? "option '--patch'" : "option '--dry-run'") +
           " goes with --set, --rgb or --load";
  }
  if (invocation.patch && invocation.dryRun) {
    return "options '--patch' and '--dry-run' do not go together";
  }
  if (onlyReads && invocation.backup) {
    return "option '--backup' does not go with --patch or --dry-run: FILE is only read";
  }
  if (invocation.grow && !writes(invocation.action)) {
    return std::string("option '--grow' goes with --set, --rgb or --load");
  }
  if (invocation.entries && invocation.action != Action::Load) {
    return std::string("option '--entries' goes with --load");
  }
  // Comes last because it relies on the checks above: by now png is known to belong to --show.
  return checkPictureOptions(invocation);
}

Problem placeOperands(Invocation& invocation, const std::vector<std::string_view>& operands) {
  // The action has to be final by now, which is why parse calls this only after the last word. The
  // same operands may be right for one action and too many for another.
  const CommandShape& shape =
      *std::find_if(commandShapes.begin(), commandShapes.end(),
                    [&](const CommandShape& s) { return s.action == invocation.action; });
  // The message names the first surplus word: "--show a b c" reports 'c'.
  if (operands.size() > shape.most) {
    return "extra argument '" + std::string(operands[shape.most]) + "'";
  }
  if (operands.size() < shape.least) return std::string(shape.missing);
  // A copy, because the palette or the second file is cut out below. For "--load rom pal 7", pal
  // goes to palette, the list shrinks to rom and 7, and the creature is at index 1 as with every
  // other action.
  std::vector<std::string_view> rest = operands;
  if (!rest.empty()) invocation.file = std::string(rest[0]);
  if ((shape.paletteSecond || shape.fileSecond) && rest.size() > 1) {
    (shape.paletteSecond ? invocation.palette : invocation.otherFile) = std::string(rest[1]);
    rest.erase(rest.begin() + 1);
  }
  if (rest.size() > 1) {
    // Checked before it is stored, so an Invocation that parse returns holds only a creature its
    // action accepts; the editor's is stored unchecked.
    if (Problem problem = checkCreature(shape.creature, rest[1])) return problem;
    invocation.creature = std::string(rest[1]);
  }
  // Only --set and --rgb still have words from index 2 on. --set fills values[0] to values[7] from
  // rest[2] to rest[9], --rgb only the first four. The second bound keeps the index inside the
  // array whatever the shapes allow.
  for (std::size_t k = 2; k < rest.size() && k - 2 < invocation.values.size(); ++k)
    invocation.values[k - 2] = std::string(rest[k]);
  return checkCombinations(invocation);
}

// "-" alone is an operand (a file name), and so is a negative number: no option is a digit.
bool looksLikeOption(std::string_view argument) {
  // The length test makes "-" and the empty word operands and lets the next line read argument[1].
  // "-5" and "-.5" are operands, while "--" counts as an option and is sorted out in parse.
  if (argument.size() < 2 || argument[0] != '-') return false;
  return !(argument[1] == '.' || (argument[1] >= '0' && argument[1] <= '9'));
}

}  // namespace

ParsedCommandLine CommandLine::parse(std::span<const std::string_view> arguments) {
  Invocation invocation;
  // Operands are only collected in the loop, since the option that gives them their meaning may
  // come after them.
  std::vector<std::string_view> operands;
  bool optionsEnded = false;
  // There is no step expression: take() moves on by one word, and applyLong may move on by a
  // second one for a value.
  for (Words words(arguments); !words.empty();) {
    const std::string_view argument = words.take();
    Problem problem;
    // Once "--" has been seen this branch takes everything, including a second "--" and names such
    // as "-q".
    if (optionsEnded || !looksLikeOption(argument)) {
      operands.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument[1] == '-') {
      problem = applyLong(invocation, argument, words);
    } else {
      problem = applyShortGroup(invocation, argument);
    }
    // The first problem ends the parse, so later words are not looked at and what was already set
    // is dropped with the invocation.
    if (problem) return UsageError{*problem};
  }
  if (Problem problem = placeOperands(invocation, operands)) return UsageError{*problem};
  return invocation;
}

ParsedCommandLine CommandLine::parse(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  // Starts at 1 to pass over the program's name. The views point into argv and are needed only
  // during the parse, as the operands and text values kept in the result are copied into strings.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parse(arguments);
}

// The span refers to a static table, so callers may keep it for the whole run.
std::span<const OptionEntry> CommandLine::options() {
  return optionTable;
}

std::span<const OptionAlias> CommandLine::aliases() {
  return aliasTable;
}

namespace {

// Width of the names' part of a help row, so descriptions start after 23 characters.
constexpr std::size_t helpColumn = 23;

// "  -q, --quiet" or "      --colours=DEPTH", padded to the descriptions' column.
std::string helpRow(char shortName, std::string_view longName, std::string_view valueName,
                    std::string_view help) {
  // Both beginnings are six characters wide, "  -q, " and six spaces, so the long names line up
  // whether or not there is a short one.
  std::string names =
      shortName != '\0' ? std::string("  -") + shortName + ", " : std::string("      ");
  names += "--" + std::string(longName);
  if (!valueName.empty()) names += "=" + std::string(valueName);
  // The larger of the two widths means a name is never cut: "  -q, --quiet" is 13 characters and
  // is padded to 23, while a name longer than 21 would push its description to the right and still
  // keep two spaces before it.
  names.resize(std::max<std::size_t>(names.size() + 2, helpColumn), ' ');
  return names + std::string(help) + "\n";
}

}  // namespace

std::string CommandLine::helpText() {
  std::string text =
      "Usage: tindre [OPTION]... [FILE [CREATURE]]\n"
      "       tindre --set [OPTION]... FILE CREATURE V0 V1 V2 V3 V4 V5 V6 V7\n"
      "       tindre --rgb [OPTION]... FILE CREATURE C1 C2 C3 C4\n"
      "       tindre --load [OPTION]... FILE PALETTE [CREATURE]\n"
      "       tindre --show [--format=text|json|gpl|pal] FILE [CREATURES]\n"
      "       tindre --show --format=png [--sprite=PNG] [--scale=N] FILE CREATURE\n"
      "       tindre --pick [--backup] [-q] [--sprite=PNG] FILE [CREATURE]\n"
      "       tindre --find=COLOUR [--near=D] [--format=text|json] FILE [CREATURES]\n"
      "       tindre --diff [--format=text|json] FILE OTHER [CREATURES]\n"
      "Edit the 8-byte palette record of one creature in a ROM image.\n"
      "\n"
      "Without FILE the editor asks for the file name (an 8.3 name) and the creature.\n"
      "FILE is a host path, used as it stands; it must exist. CREATURE is typed ahead\n"
      "at \"tind:\". Each value prompt writes its byte at once; an empty line writes 0.\n"
      "With --set each value is a number as at the prompts (12, &HFF, 1e2), a hex\n"
      "byte (0xBB, $BB) or \"=\" to keep that byte; every value is checked before any\n"
      "byte is written.\n"
      "With --rgb C1 to C4 are normal 1, normal 2, shiny 1 and shiny 2, each #RRGGBB,\n"
      "#RGB, R,G,B (the stored 5 bits, 0 to 31), 0xNNNN or $NNNN (the value as stored)\n"
      "or \"=\"; an 8-bit colour is rounded to the nearest 15-bit one, with a note.\n"
      "With --load PALETTE (\"-\" for standard input) is the JSON of --show --json, or\n"
      "a GIMP or JASC-PAL palette of four colours (of more with --entries=K), which\n"
      "needs CREATURE; all of it is checked before anything is written.\n"
      "With --show each record of CREATURES (one number or a range such as 1-20;\n"
      "default 1) is printed with its four colours (as gpl or pal, four entries a\n"
      "creature); nothing is written.\n"
      "With --pick the four colours of CREATURE (default 1) are set on bars and\n"
      "swatches; w writes the eight bytes, ? lists the keys.\n"
      "With --sprite the creature's picture (a PNG of at most 4 colours, or a folder\n"
      "holding N.png for creature N) is shown in the normal and the shiny colours.\n"
      "With --format=png the two looks (without --sprite, the four colours) go as a\n"
      "PNG to standard output, which must not be a terminal.\n"
      "With --find each record of CREATURES (default: every one FILE holds) that\n"
      "holds COLOUR, or with --near=D one whose every channel is within D 5-bit steps\n"
      "of it, is printed as --show prints it; exit status 1 when none does.\n"
      "With --diff each record that differs between FILE and OTHER is printed from\n"
      "both, < FILE's and > OTHER's, a changed colour marked *; exit status 0 when\n"
      "none differs, 1 when one does. Both exit 2 when a file cannot be read.\n"
      "A creature of --set, --rgb, --load, --show, --pick, --find or --diff is a\n"
      "number 1-32767; another is a usage error.\n"
      "\n"
      "Options (a long one may be cut to any unique prefix, as --sh for --show, and\n"
      "its value given as --colours=256 or --colours 256; options may follow FILE):\n";
  // The rows come straight from the table, so a new option appears in the help by itself; the
  // usage lines and paragraphs above are fixed text and have to be edited by hand.
  for (const OptionEntry& option : optionTable) {
    text += helpRow(option.shortName, option.longName, option.valueName, option.help);
    for (const OptionAlias& alias : aliasTable) {
      if (alias.longName != option.longName) continue;
      // An alias row shows no short name, even if its option has one, because the alias replaces
      // only the long spelling.
      text += helpRow('\0', alias.alias, option.valueName,
                      "the same as --" + std::string(option.longName));
    }
  }
  // "  --" is already 4 characters wide, so 19 spaces bring the description to the same column 23
  // as the rows above.
  text += "  --" + std::string(helpColumn - 4, ' ') +
          "end of options\n"
          "\n"
          "A summary on standard error names the file, the record and its bytes, and after\n"
          "a write the line that puts the old bytes back (undo: tindre --set ...).\n"
          "Exit status: 0 normal end or Ctrl+C, 1 after an error (with --set: a bad\n"
          "value, with --find none found, with --diff the records differ),\n"
          "2 usage error, 255 too little memory to start.\n";
  return text;
}

std::string CommandLine::versionText() {
  return std::string("tindre ") + TINDRE_VERSION + "\n";
}

std::string CommandLine::usageLine(const UsageError& error) {
  // The message may quote words exactly as they were typed, so all of it goes through printable
  // before it is shown; the fixed text around it does not need to.
  return "tindre: " + MessageText::printable(error.message) + "; see 'tindre --help'\n";
}

}  // namespace tindre::cli
