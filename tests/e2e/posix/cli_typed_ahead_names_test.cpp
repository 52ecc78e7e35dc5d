// FILE names that the entry cannot take back as typed: whatever the name holds, the typed-ahead
// line is taken at "file name?:", and CREATURE never lands in the name's place.
#include <gtest/gtest.h>

#include "e2e/posix/cli_run.h"

namespace {

using namespace tindre::testing::e2e;

class CliTypedAheadNamesTest : public CliRunTest {};

TEST_F(CliTypedAheadNamesTest, QuotesInTheNameNeverRefuseTheTypedAheadLine) {
  struct Case {
    std::string name;
    std::string shown;  // what the prompt line shows
  };
  const std::vector<Case> cases{
      {"\"hack\".rom", "\"?hack?.rom\""},    // quoted text with more after it
      {"a,\"b.rom", "\"a,?b.rom\""},         // a comma, and a quote that would open text
      {" \"x\" v2.rom", "\" ?x? v2.rom\""},  // a blank, then quoted text
      {"q\"x.rom", "q\"x.rom"},              // a quote inside is an ordinary character
  };
  for (const Case& c : cases) {
    emptyWork();
    writeImage(sampleImage(), c.name);
    // The creature typed ahead; a refused name would take it as the next name typed.
    const CliOutcome outcome = run({c.name, "2"}, valueKeys(8));
    EXPECT_TRUE(outcome.exitedWith(0)) << c.name << "\n" << outcome.out;
    EXPECT_EQ(outcome.out.find("Redo from start"), std::string::npos) << c.name;
    EXPECT_NE(outcome.out.find("file name?:" + c.shown + "\r\ntind:2\r\nnormal\r\n"),
              std::string::npos)
        << c.name << "\n"
        << outcome.out.substr(0, 120);
    EXPECT_EQ(image(c.name), imageWith(sampleImage(), 8)) << c.name;
    EXPECT_EQ(workEntries(), std::vector<std::string>{c.name}) << "nothing else made";
  }
}

}  // namespace
