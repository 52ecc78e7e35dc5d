// Host text made safe for a one-line message on the user's terminal.
#include "text/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tindre::text::MessageText;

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
      // Raw 8-bit C1 bytes, outside any UTF-8 character: CSI among them.
      {"raw \x9B"
       "2J",
       "raw ?2J"},
      {"\x80\x9F\xA0\xE9", "??\xA0\xE9"},  // Latin-1 letters and the no-break space stay
      {"lead \xC3\x9B", "lead \xC3\x9B"},  // U+00DB, a letter whose second byte is 0x9B
  };
  for (const Case& c : cases) EXPECT_EQ(MessageText::printable(c.text), c.shown) << c.shown;
}

}  // namespace
