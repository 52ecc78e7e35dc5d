// The wildcard mark is cleared at every separator, so a name whose last component is "." or ".."
// is not refused for a wildcard in a directory before it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/name_shaping.h"

namespace tindre {
namespace {

struct Case {
  std::string typed;
  std::string full;
  bool marked;
};

TEST(WildcardMark, OnlyTheLastComponentCountsAlsoWhenADotComponentEndsTheName) {
  const Case cases[] = {
      {"d?r\\.", "C:\\WORK\\D?R\\", false},
      {"d?r/.", "C:\\WORK\\D?R/", false},  // the separator as typed
      {"*\\..", "C:\\WORK\\", false},
      {"a*\\b?\\.", "C:\\WORK\\A*\\B?\\", false},
      {"d?r\\..\\x", "C:\\WORK\\X", false},
      // The mark itself still works: a wildcard after the dot component is the last one's.
      {"d\\.\\x?", "C:\\WORK\\D\\X?", true},
  };
  for (const Case& c : cases) {
    const ShapedName shaped = NameShaping::shape(c.typed, 'C', [](char drive) {
      return drive == 'C' ? std::optional<std::string>("WORK") : std::nullopt;
    });
    EXPECT_EQ(shaped.name.full, c.full) << c.typed;
    EXPECT_EQ(shaped.wildcardInLastComponent, c.marked) << c.typed;
  }
}

}  // namespace
}  // namespace tindre
