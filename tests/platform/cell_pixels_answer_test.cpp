// The terminal's answer to the cell size query (ESC [ 16 t): ESC [ 6 ; height ; width t, read as
// the cell's pixels, and nothing else read so; none of it is a key.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/vt/key_decoder.h"
#include "platform/vt/start_queries.h"

namespace tindre::platform::vt {
namespace {

TEST(CellPixelsAnswer, TheAnswerTellsHeightThenWidthAndNonsenseTellsNothing) {
  struct Case {
    std::string_view bytes;
    std::optional<CellPixels> told;
  };
  const Case cases[] = {
      {"\x1b[6;20;10t", CellPixels{10, 20}},
      {"\x1b[6;17;9t", CellPixels{9, 17}},
      {"\x1b[6;1;1t", CellPixels{1, 1}},
      {"\x1b[6;512;512t", CellPixels{512, 512}},
      {"\x1b[6;0020;0010t", CellPixels{10, 20}},  // leading zeros are still the number
      // What a terminal that does not know its cell says, and sizes no screen has.
      {"\x1b[6;0;0t", std::nullopt},
      {"\x1b[6;20;0t", std::nullopt},
      {"\x1b[6;0;10t", std::nullopt},
      {"\x1b[6;513;10t", std::nullopt},
      {"\x1b[6;20;99999t", std::nullopt},
      {"\x1b[6;20;4294967306t", std::nullopt},  // wraps an unsigned 32-bit count to 10
      // Other window reports and malformed ones.
      {"\x1b[4;600;800t", std::nullopt},  // the text area's pixels, not a cell's
      {"\x1b[8;24;80t", std::nullopt},    // the text area in cells
      {"\x1b[6;20t", std::nullopt},
      {"\x1b[6;20;10;5t", std::nullopt},
      {"\x1b[6;;10t", std::nullopt},
      {"\x1b[6;20;t", std::nullopt},
      {"\x1b[6;20 ;10t", std::nullopt},
      {"\x1b[6;-20;10t", std::nullopt},
      {"\x1b[?6;20;10t", std::nullopt},
      {"\x1b[6:20:10t", std::nullopt},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    for (const char byte : c.bytes) decoder.add(static_cast<std::uint8_t>(byte));
    decoder.add('x');
    EXPECT_EQ(decoder.replies().cellPixels, c.told) << c.bytes.substr(1);
    // Only the key typed after it comes out: no byte of the answer is a key.
    const std::optional<platform::Key> key = decoder.next();
    ASSERT_TRUE(key) << c.bytes.substr(1);
    EXPECT_EQ(key->character, 'x') << c.bytes.substr(1);
    EXPECT_FALSE(decoder.hasKey()) << c.bytes.substr(1);
  }
}

TEST(CellPixelsAnswer, ASplitAnswerIsReadWholeAndTheLastOneTold) {
  KeyDecoder decoder;
  for (const char byte : std::string_view("\x1b[6;2")) decoder.add(static_cast<std::uint8_t>(byte));
  EXPECT_FALSE(decoder.replies().cellPixels);
  for (const char byte : std::string_view("4;12t\x1b[6;16;8t"))
    decoder.add(static_cast<std::uint8_t>(byte));
  EXPECT_EQ(decoder.replies().cellPixels, (CellPixels{8, 16}));
  // A nonsense answer after a good one leaves the good one.
  for (const char byte : std::string_view("\x1b[6;0;0t")) decoder.add(static_cast<std::uint8_t>(byte));
  EXPECT_EQ(decoder.replies().cellPixels, (CellPixels{8, 16}));
  EXPECT_FALSE(decoder.hasKey());
}

TEST(CellPixelsAnswer, TheQueryGoesBeforeTheDeviceAttributesOnlyWhenAsked) {
  const std::string asked = startQueryBytes({.graphics = true, .cellPixels = true});
  EXPECT_EQ(asked.find(cellPixelsQuery) + cellPixelsQuery.size(),
            asked.size() - deviceAttributesRequest.size());
  EXPECT_EQ(startQueryBytes({.graphics = true}).find(cellPixelsQuery), std::string::npos);
}

}  // namespace
}  // namespace tindre::platform::vt
