// An empty argument to --set is refused with a reason that fits its place: the creature is no
// byte, so its refusal says nothing of bytes.
#include <gtest/gtest.h>

#include <string>

#include "cli/batch_set.h"

namespace {

using tindre::cli::BatchSet;

TEST(BatchSetEmptyTest, AnEmptyCreatureIsRefusedAsACreature) {
  using Made = std::variant<std::int16_t, std::string>;
  for (const char* typed : {"", " ", "   "}) {
    EXPECT_EQ(BatchSet::creatureOf(typed),
              Made{std::string("empty (creatures are numbered from 1)")})
        << "'" << typed << "'";
  }
}

}  // namespace
