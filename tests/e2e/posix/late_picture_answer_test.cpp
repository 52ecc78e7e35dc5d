// Over a slow link the terminal's answers come after the start's bound: the picker's picture is
// drawn as cells first, and once the answer says the terminal shows sixel, it is drawn as sixel
// in their place, and every step after is drawn so.
#include <sys/wait.h>

#include <string>
#include <string_view>

#include "e2e/posix/cli_run.h"

namespace tindre::testing::e2e {
namespace {

bool anyHalfBlock(const VtermScreen& screen) {
  for (int row = 1; row <= screen.rows(); ++row)
    for (int column = 1; column <= screen.columns(); ++column) {
      const char32_t glyph = screen.glyphAt(row, column);
      if (glyph == U'\u2580' || glyph == U'\u2584') return true;
    }
  return false;
}

class LatePictureAnswerTest : public CliRunTest {};

TEST_F(LatePictureAnswerTest, ASixelAnswerAfterTheBoundDrawsThePictureAsSixelFromThen) {
  fs::copy_file(TINDRE_SAMPLE_ROM, work / "sample.rom");
  fs::copy_file(TINDRE_SAMPLE_SPRITE, work / "sprite.png");
  PtyOptions options;
  options.workingDirectory = work;
  options.columns = 100;
  options.holdsAnswers = true;  // libvterm's own answer (no sixel) never reaches the tool
  PtyProcess tool({toolPath().string(), "--pick", "--sprite", "sprite.png", "sample.rom", "1"},
                  options);
  const std::string& sent = tool.transcript();
  ASSERT_TRUE(tool.waitFor([](const VtermScreen& screen) {
    return anyHalfBlock(screen) && screen.rowText(screen.rows()).starts_with("? keys");
  })) << "cells first, the answer not yet come";
  EXPECT_EQ(sent.find("\x1bP"), std::string::npos);

  std::size_t before = sent.size();
  tool.send("\x1b[?62;4c");
  ASSERT_TRUE(tool.waitFor([&](const VtermScreen& screen) {
    return sent.find("\x1bP", before) != std::string::npos && !anyHalfBlock(screen);
  })) << "the picture as sixel in place of its cells";

  before = sent.size();
  tool.send("\x1b[C");
  EXPECT_TRUE(tool.waitFor([&](const VtermScreen&) {
    return sent.find("\x1bP", before) != std::string::npos;
  })) << "a step drawn as sixel";
  EXPECT_FALSE(anyHalfBlock(tool.screen()));

  tool.send("q");
  ASSERT_TRUE(tool.waitForText("d discard"));
  tool.send("d");
  const int status = tool.waitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace tindre::testing::e2e
