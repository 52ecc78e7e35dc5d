// The batch form's values and creature, read and checked as the prompts read them.
#include "cli/batch_set.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <string>
#include <vector>

namespace {

using tindre::cli::BatchByte;
using tindre::cli::BatchSet;

TEST(BatchSetTest, ValuesMakeTheBytesThePromptsWouldWrite) {
  // Sets the thread's rounding mode to nearest-even, so that the rows with halves cannot vary with
  // a mode left by other code: 254.5 goes to 254, while 255.5 goes to 256 and no longer fits a
  // byte.
  std::fesetround(FE_TONEAREST);
  struct Case {
    std::string typed;
    std::variant<BatchByte, std::string> made;
  };
  // The refusals have an order: text that is no number is "Redo from start", a number past 32767
  // such as 40000 is "Overflow", and one that fits sixteen bits but not 0..255 is "Illegal
  // function call".
  const std::vector<Case> cases{
      {"12", BatchByte{12}},
      {"&HFF", BatchByte{255}},
      {"&hbb", BatchByte{0xBB}},
      {"1e2", BatchByte{100}},
      {" 7 ", BatchByte{7}},
      {"254.5", BatchByte{254}},  // halves go to the even neighbour
      {"-0.4", BatchByte{0}},
      {"=", BatchByte{}},
      {"255.5", std::string("Illegal function call")},
      {"-1", std::string("Illegal function call")},
      {"40000", std::string("Overflow")},
      {"12abc", std::string("Redo from start")},
      {"==", std::string("Redo from start")},
      {"", std::string("empty (0 is written as 0, and = keeps the byte)")},
  };
  for (const Case& c : cases) EXPECT_EQ(BatchSet::byteOf(c.typed), c.made) << "'" << c.typed << "'";
}

TEST(BatchSetTest, TheCreatureIsANumberFromOneUp) {
  using Made = std::variant<std::int16_t, std::string>;
  EXPECT_EQ(BatchSet::creatureOf("25"), Made{std::int16_t{25}});
  // Hexadecimal is taken here too: &H19 is 1 * 16 + 9 = 25.
  EXPECT_EQ(BatchSet::creatureOf("&H19"), Made{std::int16_t{25}});
  EXPECT_EQ(BatchSet::creatureOf("0"),
            Made{std::string("sory no go (creatures are numbered from 1)")});
  EXPECT_EQ(BatchSet::creatureOf("x"), Made{std::string("Redo from start")});
  EXPECT_EQ(BatchSet::creatureOf("40000"), Made{std::string("Overflow")});
}

}  // namespace
