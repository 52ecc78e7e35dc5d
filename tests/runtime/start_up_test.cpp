// Start-up's own steps: the floating-point environment, NO87's echo and the memory reserve.
#include "runtime/start_up.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace tindre {
namespace {

// A conversion whose result tells the rounding apart: 1 + 2^-30 lies between two floats.
float narrowed(double value) {
  volatile double kept = value;  // not folded at compile time, under the rounding in force
  return static_cast<float>(kept);
}

TEST(StartUp, TheFloatingPointEnvironmentRoundsToNearestFromAnyStartingMode) {
  const double justAboveOne = 1.0 + 0x1p-30;
  const double justBelowMinusOne = -1.0 - 0x1p-30;
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(std::fesetround(mode), 0);
    setFloatingPointEnvironment();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(narrowed(justAboveOne), 1.0f);
    EXPECT_EQ(narrowed(justBelowMinusOne), -1.0f);
    EXPECT_EQ(narrowed(1.0 + 0x1p-24), 1.0f) << "a tie goes to the even neighbour";
    EXPECT_EQ(narrowed(1.0 + 0x1p-24 + 0x1p-23), 1.0f + 0x1p-22f) << "a tie goes to the even one";
  }
  std::fesetround(FE_TONEAREST);
}

TEST(StartUp, No87IsEchoedLessItsLeadingBlanksWhenNotBlank) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> echo;
  };
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt},   {"", std::nullopt}, {"    ", std::nullopt}, {"x", "x\r\n"},
      {"  no chip ", "no chip \r\n"}, {"\tx", "\tx\r\n"},  // only blanks are dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(absent)"));
    EXPECT_EQ(no87Echo(c.value), c.echo);
  }
}

TEST(StartUp, TheReserveIsGivenUpWhenAnAllocationFailsSoTheFailureCanBeRaised) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer ends the process on an allocation it cannot make";
#else
  MemoryReserve reserve;
  ASSERT_TRUE(reserve.held());
  EXPECT_NE(std::get_new_handler(), nullptr);
  // More than any address space holds: fails whatever is given up.
  EXPECT_THROW(static_cast<void>(::operator new (std::size_t{1} << 62)), std::bad_alloc);
  EXPECT_FALSE(reserve.held()) << "the reserve was not given up";
  EXPECT_EQ(std::get_new_handler(), nullptr) << "a second failure must throw, not loop";
#endif
}

}  // namespace
}  // namespace tindre
