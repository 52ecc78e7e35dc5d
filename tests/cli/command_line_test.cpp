// The option parser: argument lists against what they ask for or the usage error they earn.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using tindre::cli::Action;
using tindre::cli::CommandLine;
using tindre::cli::Invocation;
using tindre::cli::UsageError;

// What an accepted argument list must give, cut down to the five fields the table compares. Other
// fields of Invocation are not looked at here: a row with --entries=16 shows that the option is
// accepted, not which number is stored, so a new field needs a test of its own such as the ones
// further down.
struct Expected {
  // Trailing arguments may be left out and then stand for what an empty command line gives: the
  // editor, not quiet, no backup, no operands. Expected{Action::Version, true} is thus a quiet
  // --version without a file.
  explicit Expected(Action a = Action::Edit, bool q = false, bool b = false,
                    std::optional<std::string> f = {}, std::optional<std::string> c = {})
      : action(a), quiet(q), backup(b), file(std::move(f)), creature(std::move(c)) {}
  Action action;
  bool quiet;
  bool backup;
  // Nothing here means that no operand was given, which differs from an empty string. For --diff
  // it is the first of the two images.
  std::optional<std::string> file;
  // The operand as typed, not a number: "&H10" stays "&H10" and a range stays "2-5". With --load
  // it is the operand after the palette's name, with --diff the one after the second image.
  std::optional<std::string> creature;
};

// In a row either accepted holds a value and refusal is not read, or accepted is empty and refusal
// must match the whole message. The arguments are views of string literals, which live as long as
// the program, so the table may be global.
struct Case {
  // The program's name is left out: an empty list is a bare start, and the first element is
  // already an option or an operand.
  std::vector<std::string_view> arguments;
  std::optional<Expected> accepted;
  std::string refusal;  // the usage error's message when not accepted
};

// The rows fix the set of long options as well as the parser: "--s" and "--d" must list their
// candidates in this order, and prefixes such as "--he", "--v", "--q" and "--b" must stay unique.
// A new long option that begins with s or d changes the ambiguity rows, and one that begins with
// v, q or b makes an accepted prefix ambiguous. Refusals are compared letter by letter, so
// rewording a message means changing its rows too.
const std::vector<Case> cases{
    {{}, Expected{}, ""},
    {{"-h"}, Expected{Action::Help}, ""},
    {{"--help"}, Expected{Action::Help}, ""},
    {{"-V"}, Expected{Action::Version}, ""},
    {{"--version"}, Expected{Action::Version}, ""},
    {{"-q", "image.rom"}, Expected{Action::Edit, true, false, "image.rom"}, ""},
    {{"image.rom", "--quiet", "25"}, Expected{Action::Edit, true, false, "image.rom", "25"}, ""},
    {{"--backup", "My Hack.rom"}, Expected{Action::Edit, false, true, "My Hack.rom"}, ""},
    {{"-qV"}, Expected{Action::Version, true}, ""},
    // After "--" an argument that looks like an option is an operand.
    {{"--", "-h"}, Expected{Action::Edit, false, false, "-h"}, ""},
    {{"-q", "--", "--set", "-1"}, Expected{Action::Edit, true, false, "--set", "-1"}, ""},
    {{"-"}, Expected{Action::Edit, false, false, "-"}, ""},
    // A negative number is a value, not an option: no option is a digit.
    {{"image.rom", "-1"}, Expected{Action::Edit, false, false, "image.rom", "-1"}, ""},
    {{"-.5"}, Expected{Action::Edit, false, false, "-.5"}, ""},
    {{"--set", "f", "2", "1", "2", "3", "4", "5", "6", "7", "="},
     Expected{Action::Set, false, false, "f", "2"},
     ""},
    // GNU forms: unique prefixes, options after operands, bundles.
    {{"--he"}, Expected{Action::Help}, ""},
    {{"--v"}, Expected{Action::Version}, ""},
    {{"--q", "--b", "image.rom"}, Expected{Action::Edit, true, true, "image.rom"}, ""},
    {{"--sho", "f", "2-5", "--qui"}, Expected{Action::Show, true, false, "f", "2-5"}, ""},
    {{"--set", "f", "2", "1", "2", "3", "4", "5", "6", "7", "8", "-qV"},
     std::nullopt,
     "option '--version' cannot be combined with another action"},
    {{"f", "2", "--", "-q"}, std::nullopt, "extra argument '-q'"},
    {{"--s"}, std::nullopt, "option '--s' is ambiguous (--set, --show, --sprite, --scale)"},
    {{"--"}, Expected{}, ""},
    {{"--", "--"}, Expected{Action::Edit, false, false, "--"}, ""},
    {{"--=x"}, std::nullopt, "unknown option '--=x'"},
    {{"--qx"}, std::nullopt, "unknown option '--qx'"},
    {{"--quiets"}, std::nullopt, "unknown option '--quiets'"},
    {{"--qu=1"}, std::nullopt, "option '--quiet' takes no value"},
    // A bad creature is the same usage error for every command, naming the accepted range; typed
    // ahead for the editor it is answered at "tind:" as if typed there.
    {{"--set", "f", "0", "1", "2", "3", "4", "5", "6", "7", "8"},
     std::nullopt,
     "creature '0': not a number 1-32767"},
    {{"--set", "f", "32768", "1", "2", "3", "4", "5", "6", "7", "8"},
     std::nullopt,
     "creature '32768': not a number 1-32767"},
    {{"--set", "f", "x", "1", "2", "3", "4", "5", "6", "7", "8"},
     std::nullopt,
     "creature 'x': not a number 1-32767"},
    {{"--set", "f", "", "1", "2", "3", "4", "5", "6", "7", "8"},
     std::nullopt,
     "creature '': not a number 1-32767"},
    {{"--set", "f", "32767", "1", "2", "3", "4", "5", "6", "7", "8"},
     Expected{Action::Set, false, false, "f", "32767"},
     ""},
    {{"--set", "f", "&H10", "1", "2", "3", "4", "5", "6", "7", "8"},
     Expected{Action::Set, false, false, "f", "&H10"},
     ""},
    {{"--show", "f", "0"},
     std::nullopt,
     "creatures '0': not a number 1-32767 or a range of them such as 1-20"},
    {{"--show", "f", "5-2"},
     std::nullopt,
     "creatures '5-2': not a number 1-32767 or a range of them such as 1-20"},
    {{"--show", "f", "1-32768"},
     std::nullopt,
     "creatures '1-32768': not a number 1-32767 or a range of them such as 1-20"},
    {{"--show", "f", "1-32767"}, Expected{Action::Show, false, false, "f", "1-32767"}, ""},
    {{"f", "0"}, Expected{Action::Edit, false, false, "f", "0"}, ""},
    {{"f", "40000"}, Expected{Action::Edit, false, false, "f", "40000"}, ""},
    {{"--frob"}, std::nullopt, "unknown option '--frob'"},
    {{"-x"}, std::nullopt, "unknown option '-x'"},
    {{"-qx"}, std::nullopt, "unknown option '-x'"},
    {{"--quiet=yes"}, std::nullopt, "option '--quiet' takes no value"},
    {{"a", "b", "c"}, std::nullopt, "extra argument 'c'"},
    {{"--help", "a"}, std::nullopt, "extra argument 'a'"},
    {{"--backup"}, std::nullopt, "option '--backup' needs FILE"},
    {{"--set", "f", "2", "1"}, std::nullopt, "--set needs FILE, CREATURE and eight values"},
    {{"--set", "f", "2", "1", "2", "3", "4", "5", "6", "7"},
     std::nullopt,
     "--set needs FILE, CREATURE and eight values"},
    {{"--set", "f", "2", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
     std::nullopt,
     "extra argument '9'"},
    {{"--set", "--help"}, std::nullopt, "option '--help' cannot be combined with another action"},
    {{"--grow", "f", "2"}, std::nullopt, "option '--grow' goes with --set, --rgb or --load"},
    {{"--grow", "--show", "f"}, std::nullopt, "option '--grow' goes with --set, --rgb or --load"},
    // Options that do not go with the action or with each other.
    {{"--rgb", "--patch=x.ips", "--dry-run", "f", "2", "=", "=", "=", "="},
     std::nullopt,
     "options '--patch' and '--dry-run' do not go together"},
    {{"--pick", "--no-preview", "f"},
     std::nullopt,
     "option '--no-preview' does not go with --pick"},
    {{"--json", "f", "2"},
     std::nullopt,
     "option '--format' (or '--json') goes with --show, --find or --diff"},
    {{"--format=gpl", "--json", "--show", "f"},
     std::nullopt,
     "options '--format' and '--json' ask for different formats"},
    // A GIMP or JASC-PAL palette holds a range of creatures, four entries each.
    {{"--show", "--format=gpl", "f", "1-20"},
     Expected{Action::Show, false, false, "f", "1-20"},
     ""},
    {{"--show", "--format=pal", "f", "20-1"},
     std::nullopt,
     "creatures '20-1': not a number 1-32767 or a range of them such as 1-20"},
    // --entries: the first of the four colours a larger palette gives.
    {{"--load", "--entries=16", "f", "p.gpl", "2"},
     Expected{Action::Load, false, false, "f", "2"},
     ""},
    {{"--load", "--entries", "0", "f", "p.gpl", "2"},
     Expected{Action::Load, false, false, "f", "2"},
     ""},
    {{"--load", "--entries=-1", "f", "p.gpl", "2"},
     std::nullopt,
     "option '--entries' takes the number of a palette's entry (0 for the first), not '-1'"},
    {{"--load", "--entries=4x", "f", "p.gpl", "2"},
     std::nullopt,
     "option '--entries' takes the number of a palette's entry (0 for the first), not '4x'"},
    {{"--set", "--entries=4", "f", "2", "1", "2", "3", "4", "5", "6", "7", "8"},
     std::nullopt,
     "option '--entries' goes with --load"},
    // --find: its colour in any --rgb form but "=", a range or every record; --near with it.
    {{"--find=#FF0000", "f"}, Expected{Action::Find, false, false, "f"}, ""},
    {{"--find", "31,0,0", "f", "1-251"}, Expected{Action::Find, false, false, "f", "1-251"}, ""},
    {{"f", "--find=0x7C00", "--near=3", "--json"}, Expected{Action::Find, false, false, "f"}, ""},
    {{"--find=#FF0000"}, std::nullopt, "--find needs FILE"},
    {{"--find"}, std::nullopt, "option '--find' needs a value"},
    {{"--find==", "f"}, std::nullopt, "option '--find' takes a colour to look for, not '='"},
    {{"--find=31,40,0", "f"},
     std::nullopt,
     "option '--find': '31,40,0': channel 40 is above 31 (R,G,B takes the stored 5 bits)"},
    {{"--find=#F00", "f", "0"},
     std::nullopt,
     "creatures '0': not a number 1-32767 or a range of them such as 1-20"},
    {{"--find=#F00", "--near=32", "f"},
     std::nullopt,
     "option '--near' takes a number of 5-bit steps 0 to 31, not '32'"},
    {{"--show", "--near=2", "f"}, std::nullopt, "option '--near' goes with --find"},
    {{"--find=#F00", "--format=gpl", "f"}, std::nullopt, "--find and --diff print text or json"},
    {{"--find=#F00", "--backup", "f"},
     std::nullopt,
     "option '--backup' does not go with --show, --find or --diff: nothing is written"},
    {{"--find=#F00", "--show", "f"},
     std::nullopt,
     "option '--show' cannot be combined with another action"},
    // --diff: two images and a range.
    {{"--diff", "a", "b"}, Expected{Action::Diff, false, false, "a"}, ""},
    {{"--diff", "--json", "a", "b", "7-9"}, Expected{Action::Diff, false, false, "a", "7-9"}, ""},
    {{"--diff", "a"}, std::nullopt, "--diff needs two files"},
    {{"--diff", "a", "b", "1-2", "c"}, std::nullopt, "extra argument 'c'"},
    {{"--diff", "a", "b", "x"},
     std::nullopt,
     "creatures 'x': not a number 1-32767 or a range of them such as 1-20"},
    {{"--diff", "--dry-run", "a", "b"},
     std::nullopt,
     "option '--dry-run' goes with --set, --rgb or --load"},
    {{"--d"}, std::nullopt, "option '--d' is ambiguous (--diff, --dry-run)"},
};

// CommandLine::parse returns either a UsageError or an Invocation. A refused row ends at its
// message, an accepted one goes on to the five fields.
TEST(CommandLineTest, ArgumentListsGiveTheirActionOrUsageError) {
  for (const Case& c : cases) {
    // Brackets keep the arguments apart in a failure's message: {"--set", "f", ""} is shown as
    // [--set] [f] [], where the empty one would vanish in plain text.
    std::string shown;
    for (const auto a : c.arguments) shown += "[" + std::string(a) + "] ";
    const auto parsed = CommandLine::parse(c.arguments);
    if (!c.accepted) {
      const auto* error = std::get_if<UsageError>(&parsed);
      // An ASSERT leaves the test at once, which the next line needs: get_if gives a null pointer
      // when the list was accepted. The rows after a failing one are then not run.
      ASSERT_NE(error, nullptr) << shown;
      EXPECT_EQ(error->message, c.refusal) << shown;
      continue;
    }
    const auto* invocation = std::get_if<Invocation>(&parsed);
    // The refusal's text is fetched only when the assertion fails, since GoogleTest does not
    // evaluate the streamed part otherwise; on an accepted list std::get<UsageError> would throw
    // std::bad_variant_access.
    ASSERT_NE(invocation, nullptr) << shown << std::get<UsageError>(parsed).message;
    EXPECT_EQ(invocation->action, c.accepted->action) << shown;
    EXPECT_EQ(invocation->quiet, c.accepted->quiet) << shown;
    EXPECT_EQ(invocation->backup, c.accepted->backup) << shown;
    EXPECT_EQ(invocation->file, c.accepted->file) << shown;
    EXPECT_EQ(invocation->creature, c.accepted->creature) << shown;
  }
}

// The table compares neither the colour, the distance nor the second image, so they are checked
// here. std::get throws when the list is refused, which GoogleTest reports as a failure of this
// test.
TEST(CommandLineTest, FindAndDiffKeepTheirColourDistanceAndSecondFile) {
  const auto find = std::get<Invocation>(CommandLine::parse(
      std::vector<std::string_view>{"--find", "$7C00", "--near", "2", "f", "3-9"}));
  // The colour stays the text that was typed, "$" included, although parse already refuses a text
  // that is no colour; the distance is stored as a number.
  EXPECT_EQ(find.colour, "$7C00");
  EXPECT_EQ(find.near, 2);
  EXPECT_EQ(find.creature, "3-9");
  const auto diff =
      std::get<Invocation>(CommandLine::parse(std::vector<std::string_view>{"--diff", "a", "b"}));
  EXPECT_EQ(diff.file, "a");
  EXPECT_EQ(diff.otherFile, "b");
  // Two operands both go to the files; a third one would be the range.
  EXPECT_EQ(diff.creature, std::nullopt);
}

// Ten operands: the file, the creature and eight values. "-0.4" is among them because a dash
// before a digit or a point starts a number, not an option, so no "--" is needed before it.
TEST(CommandLineTest, TheBatchFormKeepsItsValuesInOrder) {
  const std::vector<std::string_view> arguments{"--set", "--backup", "f", "7",  "&HFF", "=",
                                                "1e2",   "-0.4",     "0", "12", "=",    "255"};
  const auto parsed = CommandLine::parse(arguments);
  const auto& invocation = std::get<Invocation>(parsed);
  EXPECT_TRUE(invocation.backup);
  EXPECT_FALSE(invocation.grow);
  // Together with the check above, this shows that growing is off unless asked for.
  EXPECT_TRUE(std::get<Invocation>(
                  CommandLine::parse(std::vector<std::string_view>{
                      "--set", "--grow", "f", "7", "1", "2", "3", "4", "5", "6", "7", "8"}))
                  .grow);
  // The values stay text: "&HFF" and "1e2" are not turned into numbers, and both "=" keep their
  // places, second and seventh, so that a value's position still says which of the eight it is.
  const std::array<std::string, 8> values{"&HFF", "=", "1e2", "-0.4", "0", "12", "=", "255"};
  EXPECT_EQ(invocation.values, values);
}

TEST(CommandLineTest, HelpListsEveryOptionAndUsageLinesPointAtIt) {
  const std::string help = CommandLine::helpText();
  for (const char* option : {"-h, --help", "-V, --version", "-q, --quiet", "--backup", "--set"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // Lines are measured in bytes, without their line feed. The walk relies on the text ending in a
  // line feed: after the last line start then equals the size, which ends the loop.
  for (std::size_t start = 0; start < help.size();) {
    const std::size_t end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    start = end + 1;
  }
  // The message carries no program name, no pointer to --help and no line feed of its own;
  // usageLine adds all three.
  EXPECT_EQ(CommandLine::usageLine(UsageError{"unknown option '-x'"}),
            "tindre: unknown option '-x'; see 'tindre --help'\n");
  // TINDRE_VERSION has to be a macro for a string literal, since it is joined to its neighbours at
  // compile time.
  EXPECT_EQ(CommandLine::versionText(), "tindre " TINDRE_VERSION "\n");
}

}  // namespace

namespace {

// The preview is on by default, so the rows without the option matter as much as the rows with it.
TEST(CommandLineTest, NoPreviewTurnsTheColoursBesideTheGridOff) {
  const struct {
    std::vector<std::string_view> arguments;
    bool preview;
  } cases[] = {
      {{}, true},
      {{"image.rom", "3"}, true},
      {{"--no-preview"}, false},
      {{"-q", "--no-preview", "image.rom"}, false},
  };
  for (const auto& c : cases) {
    const auto parsed = CommandLine::parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<Invocation>(parsed));
    // The number of arguments is enough to name the failing row, as the four have 0, 2, 1 and 3; a
    // new row that repeats one of these counts would need another label.
    EXPECT_EQ(std::get<Invocation>(parsed).preview, c.preview) << c.arguments.size();
  }
  EXPECT_NE(CommandLine::helpText().find("--no-preview"), std::string::npos);
  EXPECT_EQ(std::get<UsageError>(CommandLine::parse({{"--no-preview=1"}})).message,
            "option '--no-preview' takes no value");
}

using tindre::platform::vt::ColourDepth;

// Here the refusal tells the two kinds of row apart, because colours is empty both in a refused
// row and in an accepted one that leaves the depth open.
struct ColoursCase {
  std::vector<std::string_view> arguments;
  std::optional<ColourDepth> colours;  // nothing: the environment decides
  std::string refusal;                 // empty when accepted
};

// A missing value and an empty one are refused differently: "--colours" alone needs a value,
// "--colours=" names '' as a wrong one. The depth must match exactly, so "NONE" and "24-bit" are
// refused. "--colo" begins both spellings and is still not ambiguous, since the alias leads to the
// same option; its refusal names that option '--colours'.
const std::vector<ColoursCase> coloursCases{
    {{}, std::nullopt, ""},
    {{"--colours=24bit"}, ColourDepth::TrueColour, ""},
    {{"--colours=256", "image.rom"}, ColourDepth::Palette256, ""},
    {{"image.rom", "--colours=16"}, ColourDepth::Basic16, ""},
    {{"--colours=none"}, ColourDepth::None, ""},
    // Given twice, the last one counts, as with every option that sets a value.
    {{"--colours=none", "--colours=256"}, ColourDepth::Palette256, ""},
    {{"--colours"}, std::nullopt, "option '--colours' needs a value"},
    {{"--colours="}, std::nullopt, "option '--colours' takes 24bit, 256, 16 or none, not ''"},
    {{"--colours=8"}, std::nullopt, "option '--colours' takes 24bit, 256, 16 or none, not '8'"},
    {{"--colours=24-bit"},
     std::nullopt,
     "option '--colours' takes 24bit, 256, 16 or none, not '24-bit'"},
    {{"--colours=NONE"},
     std::nullopt,
     "option '--colours' takes 24bit, 256, 16 or none, not 'NONE'"},
    // The value as the next word, and the US spelling, as prefixes too.
    {{"--colours", "256"}, ColourDepth::Palette256, ""},
    {{"image.rom", "--colours", "none", "2"}, ColourDepth::None, ""},
    {{"--colors=256"}, ColourDepth::Palette256, ""},
    {{"--colors", "16"}, ColourDepth::Basic16, ""},
    {{"--col=16"}, ColourDepth::Basic16, ""},
    {{"--colo", "none"}, ColourDepth::None, ""},
    {{"--colour", "24bit"}, ColourDepth::TrueColour, ""},
    // The next word is the value even when it looks like an option; "--" never is.
    {{"--colours", "--help"},
     std::nullopt,
     "option '--colours' takes 24bit, 256, 16 or none, not '--help'"},
    {{"--colours", "--", "256"}, std::nullopt, "option '--colours' needs a value"},
    {{"--colo"}, std::nullopt, "option '--colours' needs a value"},
    {{"--colorz=256"}, std::nullopt, "unknown option '--colorz'"},
};

TEST(CommandLineTest, TheColoursOptionNamesADepthOrIsRefused) {
  for (const ColoursCase& c : coloursCases) {
    std::string shown;
    for (const auto a : c.arguments) shown += "[" + std::string(a) + "] ";
    const auto parsed = CommandLine::parse(c.arguments);
    // A row that expects a refusal has to give its text; with an empty one it would be tested as
    // accepted.
    if (!c.refusal.empty()) {
      const auto* error = std::get_if<UsageError>(&parsed);
      ASSERT_NE(error, nullptr) << shown;
      EXPECT_EQ(error->message, c.refusal) << shown;
      continue;
    }
    const auto* invocation = std::get_if<Invocation>(&parsed);
    ASSERT_NE(invocation, nullptr) << shown << std::get<UsageError>(parsed).message;
    // For a list without the option this compares nothing with nothing: the parser must leave the
    // depth unset rather than fill in a default, or the environment could no longer decide.
    EXPECT_EQ(invocation->colours, c.colours) << shown;
  }
}

TEST(CommandLineTest, HelpShowsTheColoursOptionWithItsValue) {
  const std::string help = CommandLine::helpText();
  // The text is matched with its spaces, six before the name and two before the description, so a
  // change of the layout fails here too.
  EXPECT_NE(help.find("      --colours=DEPTH  draw in 24bit"), std::string::npos) << help;
  // A tab's width depends on the terminal, so the columns have to be made of spaces.
  EXPECT_EQ(help.find('\t'), std::string::npos);
}

// The option list reads as a table: every description, "--" included, starts in one column.
TEST(CommandLineTest, HelpStartsEveryOptionsDescriptionInOneColumn) {
  const std::string help = CommandLine::helpText();
  // An option line adds the column where its description starts. A set keeps equal values once, so
  // a single element at the end means that the descriptions line up.
  std::set<std::size_t> columns;
  std::size_t lines = 0;
  for (std::size_t start = 0; start < help.size();) {
    const std::size_t end = help.find('\n', start);
    const std::string line = help.substr(start, end - start);
    start = end + 1;
    const std::size_t name = line.find_first_not_of(' ');
    // Blank lines, lines that start at the margin and indented lines that do not begin with a dash
    // are not option lines. npos stands for a blank line and has to be tested before line[name] is
    // read.
    if (name == 0 || name == std::string::npos || line[name] != '-') continue;
    ++lines;
    // Two spaces end the name, since a single one also occurs inside it, as in "-h, --help". For "
    // --colours=DEPTH  draw" the name starts at 6, the two spaces are found at 21 and the
    // description at 23. The alias, one letter shorter, has its spaces at 20 and reaches 23 over
    // three of them.
    columns.insert(line.find_first_not_of(' ', line.find("  ", name)));
  }
  // One column proves little if hardly a line was recognised as an option's, so at least ten must
  // have been.
  EXPECT_GE(lines, 10u) << help;
  EXPECT_EQ(columns.size(), 1u) << help;
}

}  // namespace

namespace {

// An argument quoted in a refusal is host text: a line feed or escape in it must neither start a
// line of its own on standard error nor act on the terminal.
TEST(CommandLineTest, ARefusalQuotingAnArgumentStaysOneLine) {
  // The three lists reach three different refusals, with a line feed in each; two of them add an
  // escape and one a bell (\x07).
  const std::vector<std::vector<std::string_view>> lists{
      {"a.rom", "1", "x\ny"},    // extra argument
      {"--colours=\n\x1b[2J"},   // a refused value
      {"--\x1b]0;title\x07\n"},  // an unknown option
  };
  for (const auto& arguments : lists) {
    const auto parsed = CommandLine::parse(arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << arguments.front();
    const std::string line = CommandLine::usageLine(std::get<UsageError>(parsed));
    // The first line feed must also be the last character, which means exactly one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(line.find_first_of("\r\x1b"), std::string::npos) << line;
  }
  // The error is built by hand here, which shows that usageLine itself does the replacing and
  // takes a message raw: the line feed in "x\ny" comes out as "?".
  EXPECT_EQ(CommandLine::usageLine(UsageError{"extra argument 'x\ny'"}),
            "tindre: extra argument 'x?y'; see 'tindre --help'\n");
}

}  // namespace

namespace {

// The choices an option names (what completion offers) are each taken, attached and as the next
// word (beside --show, which every option with choices goes with); and an alias is listed in
// --help right under its option.
TEST(CommandLineTest, EveryChoiceOfAnOptionIsTakenInBothValueForms) {
  // Counted so that the test cannot pass idle when the options name no choices.
  std::size_t choices = 0;
  for (const tindre::cli::OptionEntry& option : CommandLine::options()) {
    for (std::size_t start = 0; start < option.choices.size();) {
      // The choices are one string, its words parted by single spaces. At the last word find gives
      // npos, which min turns into the size: "a bc" gives "a" from 0 to 1, then "bc" from 2 to 4,
      // and start becomes 5, past the end. An option without choices gets no round of the loop.
      const std::size_t end = std::min(option.choices.find(' ', start), option.choices.size());
      const std::string choice(option.choices.substr(start, end - start));
      start = end + 1;
      ++choices;
      // Named variables, not temporaries: the lists below hold string_views, so the joined strings
      // have to live until both lists are parsed.
      const std::string attached = "--" + std::string(option.longName) + "=" + choice;
      const std::string name = "--" + std::string(option.longName);
      const std::vector<std::string_view> one{attached, "--show", "image.rom"};
      const std::vector<std::string_view> two{name, choice, "--show", "image.rom"};
      EXPECT_TRUE(std::holds_alternative<Invocation>(CommandLine::parse(one))) << attached;
      // Comparing the whole results, not single fields, shows that the form in which a value was
      // given leaves no trace in what is parsed.
      EXPECT_EQ(CommandLine::parse(one), CommandLine::parse(two)) << attached;
    }
  }
  EXPECT_GE(choices, 4u);
}

TEST(CommandLineTest, HelpListsEachAliasUnderItsOption) {
  const std::string help = CommandLine::helpText();
  // Both lines are searched for as one string, so the alias must follow its option directly, with
  // no other option between them.
  EXPECT_NE(help.find("      --colours=DEPTH  draw in 24bit, 256, 16 or none colours (over "
                      "NO_COLOR)\n      --colors=DEPTH   the same as --colours\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("1-32767"), std::string::npos);
  EXPECT_NE(help.find("--colours 256"), std::string::npos);
}

}  // namespace

// --sprite where a creature is shown, --scale and --format=png for one creature's picture.
TEST(CommandLineTest, ThePictureOptionsGoWhereACreatureIsShown) {
  // A row compares the two picture fields and nothing else, so the format and the creature count
  // here just for whether the list is accepted. In a refused row sprite and scale are left empty
  // and not read.
  struct PictureCase {
    std::vector<std::string_view> arguments;
    // Kept as text: the name of a file or folder, or "-" for standard input.
    std::optional<std::string> sprite;
    std::optional<int> scale;
    std::string refusal;
  };
  // Both ends of the scale, 1 and 16, are accepted and their neighbours 0 and 17 refused; "2x"
  // shows that the number must take up the whole value. "--sc" is the shortest prefix of --scale
  // that does not also begin --set, --show or --sprite. With --format=png the creature may be left
  // out, but a range is refused.
  const PictureCase cases[] = {
      {{"--pick", "--sprite", "p.png", "f"}, "p.png", {}, ""},
      {{"--sprite=sprites", "f", "25"}, "sprites", {}, ""},
      {{"--sprite", "p.png"}, "p.png", {}, ""},
      {{"--show", "--sprite=p.png", "f", "1-20"}, "p.png", {}, ""},
      {{"--show", "--sprite=-", "--format=png", "f", "3"}, "-", {}, ""},
      {{"--show", "--format=png", "--scale=16", "f", "3"}, {}, 16, ""},
      {{"--show", "--format=png", "--sc", "1", "f"}, {}, 1, ""},
      {{"--show", "--format=png", "--scale=17", "f"}, {}, {},
       "option '--scale' takes a whole number 1 to 16, not '17'"},
      {{"--show", "--format=png", "--scale=0", "f"}, {}, {},
       "option '--scale' takes a whole number 1 to 16, not '0'"},
      {{"--show", "--format=png", "--scale=2x", "f"}, {}, {},
       "option '--scale' takes a whole number 1 to 16, not '2x'"},
      {{"--show", "--scale=2", "f"}, {}, {}, "option '--scale' goes with --format=png"},
      {{"--show", "--format=png", "f", "1-2"}, {}, {},
       "--format=png prints one creature, not a range"},
      {{"--show", "--json", "--sprite=p.png", "f"}, {}, {},
       "option '--sprite' goes with --show's text or png format"},
      {{"--set", "--sprite=p.png", "f", "2", "1", "2", "3", "4", "5", "6", "7", "8"}, {}, {},
       "option '--sprite' goes with --show, --pick or the editor"},
      {{"--pick", "--sprite=-", "f"}, {}, {},
       "option '--sprite' reads standard input only with --show: the keys come from there"},
      {{"--sprite=", "f"}, {}, {}, "option '--sprite' needs a PNG file or a folder"},
      {{"--format=bmp", "--show", "f"}, {}, {},
       "option '--format' takes text, json, gpl, pal or png, not 'bmp'"},
  };
  for (const PictureCase& c : cases) {
    std::string shown;
    for (const auto a : c.arguments) shown += "[" + std::string(a) + "] ";
    const auto parsed = CommandLine::parse(c.arguments);
    if (!c.refusal.empty()) {
      const auto* error = std::get_if<UsageError>(&parsed);
      ASSERT_NE(error, nullptr) << shown;
      EXPECT_EQ(c.refusal, error->message) << shown;
      continue;
    }
    const auto* invocation = std::get_if<Invocation>(&parsed);
    ASSERT_NE(invocation, nullptr) << shown << std::get<UsageError>(parsed).message;
    EXPECT_EQ(c.sprite, invocation->sprite) << shown;
    // Without --scale the field stays empty: the parser sets no default size, and leaves that to
    // the code that uses the field.
    EXPECT_EQ(c.scale, invocation->scale) << shown;
  }
}
