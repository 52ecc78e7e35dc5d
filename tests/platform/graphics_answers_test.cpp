// How the terminal's answers about pictures are read, and the way of drawing they decide.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vt/key_decoder.h"
#include "platform/vt/palette_answers.h"
#include "platform/vt/picture_kind.h"

namespace tindre::platform::vt {
namespace {

using std::chrono::milliseconds;

void feed(KeyDecoder& decoder, std::string_view bytes) {
  for (const char c : bytes) decoder.add(static_cast<std::uint8_t>(c));
}

std::string keysOf(KeyDecoder& decoder) {
  std::string keys;
  while (const std::optional<platform::Key> key = decoder.next())
    keys += static_cast<char>(key->character);
  return keys;
}

TEST(GraphicsAnswers, TheDeviceAttributesTellSixelByTheirFour) {
  struct Case {
    std::string_view answer;
    bool sixel;
  };
  const Case cases[] = {
      {"\x1b[?62;4;6;22c", true},   {"\x1b[?63;1;2;3;4;6;8c", true}, {"\x1b[?62;22c", false},
      {"\x1b[?4c", false},          {"\x1b[?62;44c", false},         {"\x1b[?64;21;4c", true},
      // Longer than any key's sequence, as xterm's answers are: read on while skipped.
      {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", false},
      {"\x1b[?63;1;2;3;6;8;9;15;16;18;21;22;4c", true},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    feed(decoder, c.answer);
    EXPECT_TRUE(decoder.replies().deviceAttributes) << c.answer.substr(1);
    EXPECT_EQ(decoder.replies().sixel, c.sixel) << c.answer.substr(1);
    EXPECT_FALSE(decoder.hasKey());
  }
}

TEST(GraphicsAnswers, AnApplicationCommandIsAnAnswerNeverKeys) {
  struct Case {
    std::string_view bytes;
    bool kitty;
    std::string_view keys;  // what is typed around it
  };
  const Case cases[] = {
      {"a\x1b_Gi=31;OK\x1b\\b", true, "ab"},
      // An error's text is long and full of letters: none of them is a key.
      {"\x1b_Gi=31;ENOTSUPPORTED:graphics are not supported in this window\x1b\\q", false, "q"},
      {"\x1b_Gi=31;OK\a", true, ""},
      {"\x1b_something else entirely;OK\x1b\\", false, ""},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    feed(decoder, c.bytes);
    EXPECT_EQ(decoder.replies().kittyGraphics, c.kitty) << c.bytes.substr(1);
    EXPECT_EQ(keysOf(decoder), c.keys) << c.bytes.substr(1);
  }
}

TEST(GraphicsAnswers, ACommandThatNeverEndsStopsWhenTheInputGoesQuiet) {
  KeyDecoder decoder;
  feed(decoder, "\x1b_Gi=31;O");
  ASSERT_TRUE(decoder.pendingDeadline());
  decoder.timeout(KeyDecoder::escapeTimeout);
  feed(decoder, "xy");
  EXPECT_EQ(keysOf(decoder), "xy");
  EXPECT_FALSE(decoder.replies().kittyGraphics);
}

TEST(PictureKinds, ColourMultiplexersAnswersAndNamesDecide) {
  using Environment = std::map<std::string, std::string>;
  struct Case {
    ColourDepth depth;
    Environment environment;
    GraphicsAnswers answers;
    PictureKind kind;
  };
  const Environment xterm{{"TERM", "xterm-256color"}};
  const Case cases[] = {
      {ColourDepth::TrueColour, xterm, {}, PictureKind::Cells},
      {ColourDepth::Palette256, xterm, {false, true}, PictureKind::Sixel},
      {ColourDepth::TrueColour, {{"TERM", "xterm-kitty"}}, {true, false}, PictureKind::KittyGraphics},
      {ColourDepth::TrueColour, xterm, {true, true}, PictureKind::KittyGraphics},
      {ColourDepth::TrueColour, {{"TERM_PROGRAM", "iTerm.app"}}, {}, PictureKind::InlineImages},
      {ColourDepth::TrueColour, {{"LC_TERMINAL", "iTerm2"}}, {}, PictureKind::InlineImages},
      {ColourDepth::TrueColour, {{"TERM", "tmux-256color"}}, {true, true}, PictureKind::Cells},
      {ColourDepth::TrueColour, {{"TERM", "screen"}, {"TERM_PROGRAM", "iTerm.app"}}, {},
       PictureKind::Cells},
      {ColourDepth::TrueColour, {{"TERM", "xterm"}, {"TMUX", "/tmp/t,1,0"}}, {false, true},
       PictureKind::Cells},
      {ColourDepth::None, {{"TERM", "xterm-kitty"}}, {true, false}, PictureKind::None},
      {ColourDepth::Basic16, {{"TERM", "linux"}}, {}, PictureKind::Cells},
  };
  for (const Case& c : cases) {
    const EnvironmentLookup lookup = [&c](std::string_view name) -> std::optional<std::string> {
      const auto found = c.environment.find(std::string(name));
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(decidePictureKind(c.depth, lookup, c.answers), c.kind)
        << static_cast<int>(c.kind) << " expected";
  }
}

// Answers of OSC 4 as terminals send them, and what is no answer. The colour is 16 bits a channel
// whatever number of digits told it.
TEST(PaletteAnswers, EachEntryAndItsColourOrNothing) {
  using Entries = std::vector<std::pair<int, EntryColour>>;
  struct Case {
    std::string_view text;
    std::optional<Entries> entries;
  };
  const Case cases[] = {
      {"4;241;rgb:1234/abcd/EF01", Entries{{241, {0x1234, 0xabcd, 0xef01}}}},
      {"4;0;rgb:ff/80/00", Entries{{0, {0xffff, 0x8080, 0x0000}}}},
      {"4;255;rgb:f/8/0", Entries{{255, {0xffff, 0x8888, 0x0000}}}},
      {"4;7;rgb:abc/000/fff", Entries{{7, {0xabca, 0x0000, 0xffff}}}},
      {"4;7;rgb:1/22/333", Entries{{7, {0x1111, 0x2222, 0x3333}}}},
      // Several in one answer, as some terminals send them.
      {"4;240;rgb:0000/0000/0000;241;rgb:ffff/ffff/ffff",
       Entries{{240, {0, 0, 0}}, {241, {0xffff, 0xffff, 0xffff}}}},
      {"4;241;rgb:12345/0000/0000", std::nullopt},  // five digits
      {"4;241;rgb:/0000/0000", std::nullopt},       // none
      {"4;241;rgb:00/00", std::nullopt},            // two channels
      {"4;241;rgb:00/00/00/00", std::nullopt},
      {"4;241;rgb:0g/00/00", std::nullopt},
      {"4;241;?", std::nullopt},  // the query itself, echoed
      {"4;241;#ff0000", std::nullopt},
      {"4;241;rgba:ff/00/00/ff", std::nullopt},
      {"4;256;rgb:ff/00/00", std::nullopt},
      {"4;-1;rgb:ff/00/00", std::nullopt},
      {"4;;rgb:ff/00/00", std::nullopt},
      {"4;241", std::nullopt},
      {"4;241;rgb:ff/00/00;", std::nullopt},
      {"4;241;rgb:ff/00/00;242", std::nullopt},
      {"4;241;rgb:ff/00/00;242;rgb:zz/00/00", std::nullopt},
      {"4;", std::nullopt},
      {"10;rgb:ff/ff/ff", std::nullopt},  // the foreground's answer, not an entry's
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parsePaletteAnswer(c.text), c.entries) << c.text;
}

TEST(PaletteAnswers, TheQueryAsksEveryPictureEntryInOneCommand) {
  const std::string query = pictureEntriesQuery();
  EXPECT_TRUE(query.starts_with("\x1b]4;240;?;241;?;")) << query.substr(1);
  EXPECT_TRUE(query.ends_with(";255;?\x1b\\")) << query.substr(1);
  // The setting that puts an entry back says exactly what was told, in two digits where they do.
  EXPECT_EQ(entrySetting(241, {0x1234, 0xabcd, 0xef01}), "\x1b]4;241;rgb:1234/abcd/ef01\x1b\\");
  EXPECT_EQ(entrySetting(9, entryColourOf({0xc8, 0x28, 0x0a})), "\x1b]4;9;rgb:c8/28/0a\x1b\\");
}

// Once asked for, the answers are read by the decoder among the keys, ended by ST or BEL; a cut or
// broken one tells nothing, and none of it is a key.
TEST(PaletteAnswers, TheDecoderNotesAnsweredEntriesAndNoKeys) {
  struct Case {
    std::string_view bytes;
    std::vector<std::pair<int, EntryColour>> told;
    std::string_view keys;  // what is typed around it
  };
  const Case cases[] = {
      {"a\x1b]4;241;rgb:1234/5678/9abc\x1b\\b", {{241, {0x1234, 0x5678, 0x9abc}}}, "ab"},
      {"\x1b]4;240;rgb:ff/00/00\a\x1b]4;241;rgb:0/0/f\x1b\\",
       {{240, {0xffff, 0, 0}}, {241, {0, 0, 0xffff}}},
       ""},
      {"\x1b]4;240;rgb:ff/00/00;255;rgb:00/ff/00\a", {{240, {0xffff, 0, 0}}, {255, {0, 0xffff, 0}}},
       ""},
      {"\x1b]4;241;rgb:12345/0/0\x1b\\x", {}, "x"},
      // An ESC that is no ST cuts the answer short: it tells nothing, and it is a key again with
      // what follows (Alt+q, no character).
      {"\x1b]4;241;rgb:ff/00/00\x1bqz", {}, std::string_view("\0z", 2)},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.expectPaletteAnswers();
    feed(decoder, c.bytes);
    for (const auto& [entry, colour] : c.told)
      EXPECT_EQ(decoder.replies().palette[static_cast<std::size_t>(entry)], colour)
          << c.bytes.substr(1) << " entry " << entry;
    std::size_t answered = 0;
    for (const auto& entry : decoder.replies().palette) answered += entry.has_value();
    EXPECT_EQ(answered, c.told.size()) << c.bytes.substr(1);
    EXPECT_EQ(keysOf(decoder), c.keys) << c.bytes.substr(1);
  }
}

// An answer that never ends tells nothing once the input goes quiet, and the keys after it are
// keys again; Alt+] typed (a pair the PC ignores) gives what it gives without the palette asked
// for, and takes nothing typed after it along, however soon.
TEST(PaletteAnswers, ACutAnswerTellsNothingAndAltBracketStaysAKey) {
  KeyDecoder cut;
  cut.expectPaletteAnswers();
  feed(cut, "\x1b]4;241;rgb:ff/00/0");
  ASSERT_TRUE(cut.pendingDeadline());
  cut.timeout(KeyDecoder::escapeTimeout);
  feed(cut, "0\x1b\\xy");
  EXPECT_FALSE(cut.replies().palette[241]);
  EXPECT_EQ(keysOf(cut), "0xy");

  const auto altBracket = [](bool asked, std::string_view after) {
    KeyDecoder decoder;
    if (asked) decoder.expectPaletteAnswers();
    feed(decoder, "\x1b]");
    decoder.timeout(KeyDecoder::escapeTimeout);
    feed(decoder, after);
    std::vector<platform::Key> keys;
    while (const std::optional<platform::Key> key = decoder.next()) keys.push_back(*key);
    return keys;
  };
  const std::vector<platform::Key> plain = altBracket(false, "x");
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(altBracket(true, "x"), plain);
  // Typed at once before another key: no answer begins so.
  KeyDecoder quick;
  quick.expectPaletteAnswers();
  feed(quick, "\x1b]x");
  std::vector<platform::Key> keys;
  while (const std::optional<platform::Key> key = quick.next()) keys.push_back(*key);
  EXPECT_EQ(keys, plain);
}

// The cells take palette entries where the terminal told the colour of every one they may take,
// in 24-bit colour and outside a multiplexer, whatever its name; the colours told are what the way
// out puts back.
TEST(PictureKinds, PaletteEntriesWhereEveryOneWasAnswered) {
  using Environment = std::map<std::string, std::string>;
  PaletteAnswers all{};
  for (int entry = 0; entry < 256; ++entry)
    all[static_cast<std::size_t>(entry)] = EntryColour{static_cast<std::uint16_t>(entry), 0, 0};
  PaletteAnswers oneMissing = all;
  oneMissing[255].reset();
  PaletteAnswers onlyThose{};
  for (int entry = firstPictureEntry; entry < 256; ++entry)
    onlyThose[static_cast<std::size_t>(entry)] = all[static_cast<std::size_t>(entry)];
  struct Case {
    ColourDepth depth;
    Environment environment;
    const PaletteAnswers* answers;
    bool used;
  };
  const PaletteAnswers none{};
  const Environment plainXterm{{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
  const Case cases[] = {
      {ColourDepth::TrueColour, plainXterm, &all, true},
      {ColourDepth::TrueColour, plainXterm, &onlyThose, true},
      {ColourDepth::TrueColour, plainXterm, &oneMissing, false},
      {ColourDepth::TrueColour, plainXterm, &none, false},
      // Named, but silent: what it held could not be put back.
      {ColourDepth::TrueColour, {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}}, &none, false},
      {ColourDepth::TrueColour, {{"TERM", "xterm"}, {"KONSOLE_VERSION", "220401"}}, &all, true},
      {ColourDepth::Palette256, plainXterm, &all, false},
      {ColourDepth::TrueColour, {{"TERM", "tmux-256color"}}, &all, false},
      {ColourDepth::TrueColour, {{"TERM", "xterm"}, {"TMUX", "/tmp/t,1,0"}}, &all, false},
  };
  for (const Case& c : cases) {
    const EnvironmentLookup lookup = [&c](std::string_view name) -> std::optional<std::string> {
      const auto found = c.environment.find(std::string(name));
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    const std::optional<PictureEntries> entries = decidePictureEntries(c.depth, lookup, *c.answers);
    EXPECT_EQ(entries.has_value(), c.used)
        << (c.environment.begin()->second) << " at depth " << static_cast<int>(c.depth);
    if (!entries) continue;
    for (int i = 0; i < pictureEntryCount; ++i)
      EXPECT_EQ((*entries)[static_cast<std::size_t>(i)].red, firstPictureEntry + i);
  }
}

}  // namespace
}  // namespace tindre::platform::vt
