// Host text made safe for a one-line message on the user's terminal.
#include "cli/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tindre::cli::MessageText;

TEST(MessageTextTest, ControlCodesShowAsQuestionMarksAndTheRestStays) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases{
      {"plain name.rom", "plain name.rom"},
      {"two\nlines", "two?lines"},  // a name must not forge a line of its own
      {"\x1b[2Jx", "?[2Jx"},
      {"del\x7f", "del?"},
      {"c1 \xC2\x9B"
       "31m",
       "c1 ?31m"},  // the one-byte command opener in UTF-8
      {"\xC2\x80"
       "first",
       "?first"},  // the C1 codes' ends, U+0080 and U+009F
      {"last \xC2\x9F", "last ?"},
      {"caf\xC3\xA9 \xC2\xA0", "caf\xC3\xA9 \xC2\xA0"},  // letters and a no-break space stay
      {"cut \xC2", "cut \xC2"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageText::printable(c.text), c.shown) << c.shown;
}

}  // namespace
