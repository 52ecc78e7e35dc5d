// How the terminal's answers about pictures are read, and the way of drawing they decide.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/vt/key_decoder.h"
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

TEST(PictureKinds, PaletteEntriesOnlyWhereTheyAreKnownToBePutBack) {
  using Environment = std::map<std::string, std::string>;
  struct Case {
    ColourDepth depth;
    Environment environment;
    bool settable;
  };
  const Case cases[] = {
      {ColourDepth::TrueColour, {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}}, true},
      {ColourDepth::Palette256, {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}}, false},
      {ColourDepth::TrueColour, {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, false},
      {ColourDepth::TrueColour, {{"TERM", "tmux-256color"}, {"XTERM_VERSION", "XTerm(379)"}},
       false},
      {ColourDepth::TrueColour, {{"TERM", "xterm"}, {"KONSOLE_VERSION", "220401"}}, false},
      {ColourDepth::TrueColour, {{"TERM", "xterm-kitty"}}, true},
  };
  for (const Case& c : cases) {
    const EnvironmentLookup lookup = [&c](std::string_view name) -> std::optional<std::string> {
      const auto found = c.environment.find(std::string(name));
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(paletteEntriesSettable(c.depth, lookup), c.settable)
        << (c.environment.begin()->second) << " at depth " << static_cast<int>(c.depth);
  }
}

}  // namespace
}  // namespace tindre::platform::vt
