// IPS and BPS patches from the writers, applied by the appliers of the formats' descriptions.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "palette/bps_patch.h"
#include "palette/crc32.h"
#include "palette/ips_patch.h"
#include "palette/patch_appliers.h"

namespace tindre {
namespace {

using testing::applyBps;
using testing::applyIps;
using testing::Bytes;
using testing::PatchRefused;

// Byte i holds (i + 7) mod 256, since the 8-bit counter wraps from 255 to 0; anything longer than
// 256 bytes repeats.
Bytes counting(std::size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
  return bytes;
}

// A source and the target a change makes of it.
struct Change {
  std::string what;
  Bytes source;
  Bytes target;
};

std::vector<Change> changes() {
  std::vector<Change> cases;
  const Bytes image = counting(0xB000);
  cases.push_back({"nothing", image, image});
  Bytes record = image;
  // Only 0xAD45, 0xAD47, 0xAD49 and 0xAD4B change, so unchanged bytes lie between the changes. An
  // xor with a nonzero value can't leave a byte as it was.
  for (std::size_t k = 0xAD45; k < 0xAD45 + 8; k += 2) record[k] ^= 0x5A;
  cases.push_back({"every other byte of a record", image, record});
  Bytes first = image;
  first[0] = 0xFF;
  cases.push_back({"the first byte", image, first});
  Bytes last = image;
  // The byte at 0xAFFF was 6, so 0 is a real change.
  last.back() = 0;
  cases.push_back({"the last byte", image, last});
  Bytes grown = image;
  grown.resize(0xB100, 0);
  // Seven zeros follow this byte up to 0xB0FF. The IPS applier grows the image only as far as the
  // last byte written, so a patch that stopped here would leave the target too short.
  grown[0xB0F8] = 0x12;
  cases.push_back({"grown past the end, zeros between", image, grown});
  cases.push_back({"from nothing", {}, counting(300)});
  Bytes everything = image;
  for (auto& byte : everything) byte = static_cast<std::uint8_t>(~byte);
  cases.push_back({"every byte, longer than one IPS record", image, everything});
  return cases;
}

TEST(PatchesTest, AppliedTheyGiveTheTarget) {
  for (const Change& change : changes()) {
    const auto ips = IpsPatch::make(change.source, change.target);
    // An assertion, because std::get would throw if the writer had returned its error text instead
    // of a patch.
    ASSERT_TRUE(std::holds_alternative<Bytes>(ips)) << change.what;
    EXPECT_EQ(applyIps(change.source, std::get<Bytes>(ips)), change.target) << change.what;
    const Bytes bps = BpsPatch::make(change.source, change.target);
    EXPECT_EQ(applyBps(change.source, bps), change.target) << change.what;
  }
}

TEST(PatchesTest, AnUnchangedImageMakesAnEmptyPatch) {
  const Bytes image = counting(64);
  EXPECT_EQ(std::get<Bytes>(IpsPatch::make(image, image)),
            Bytes({'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'}));
}

TEST(PatchesTest, AnIpsRecordNeverBeginsWhereItWouldReadAsTheTrailer) {
  // These are the letters E, O, F as a big-endian offset. The applier looks for the trailer before
  // it reads a record, so a record starting here would end the patch early; a change at this byte
  // has to sit in a record that starts before it.
  constexpr std::size_t trailerOffset = 0x454F46;
  const Bytes source(trailerOffset + 16, 0);
  for (const std::size_t changed : {trailerOffset, trailerOffset + 1, trailerOffset - 1}) {
    Bytes target = source;
    target[changed] = 0xAA;
    const Bytes patch = std::get<Bytes>(IpsPatch::make(source, target));
    EXPECT_EQ(applyIps(source, patch), target) << changed;
  }
  // A run of changes that is split into records lands a record start exactly there.
  Bytes target = source;
  // A full record of 0xFFFF bytes from the first change would end at 0x454F45, putting the next
  // start on the trailer's value.
  for (std::size_t k = trailerOffset - 0xFFFF; k < trailerOffset + 8; ++k) target[k] = 1;
  EXPECT_EQ(applyIps(source, std::get<Bytes>(IpsPatch::make(source, target))), target);
}

TEST(PatchesTest, IpsRefusesAChangePastSixteenMebibytes) {
  constexpr std::size_t limit = std::size_t{1} << 24;
  const Bytes source(limit + 4, 0);
  Bytes below = source;
  // 0xFFFFFF is the highest offset three bytes can hold, so this change must still be accepted.
  below[limit - 1] = 1;
  EXPECT_EQ(applyIps(source, std::get<Bytes>(IpsPatch::make(source, below))), below);
  Bytes above = source;
  above[limit] = 1;
  EXPECT_EQ(std::get<std::string>(IpsPatch::make(source, above)),
            "an IPS patch reaches no further than 16 MiB; a .bps patch does");
  // A target shorter than its source is refused as well: the records can overwrite or grow an
  // image but not cut it.
  EXPECT_TRUE(std::holds_alternative<std::string>(IpsPatch::make(source, Bytes(3, 0))));
}

TEST(PatchesTest, BpsCarriesTheCrcsOfSourceTargetAndItself) {
  // Taken by position: this is the changed record, so reordering changes() alters what is tested
  // here.
  const Change change = changes()[1];
  const Bytes patch = BpsPatch::make(change.source, change.target);
  const auto crcAt = [&](std::size_t fromEnd) {
    std::uint32_t crc = 0;
    for (int k = 3; k >= 0; --k) crc = crc << 8 | patch[patch.size() - fromEnd + k];
    return crc;
  };
  EXPECT_EQ(crcAt(12), testing::crc32Bitwise(change.source.data(), change.source.size()));
  EXPECT_EQ(crcAt(8), testing::crc32Bitwise(change.target.data(), change.target.size()));
  // The last CRC covers the whole patch before it, the other two CRCs included.
  EXPECT_EQ(crcAt(4), testing::crc32Bitwise(patch.data(), patch.size() - 4));
  // The patch refuses another source, and any byte of it changed.
  Bytes otherSource = change.source;
  // The size stays the same, so it is the CRC that tells this source apart.
  otherSource[5] ^= 1;
  EXPECT_THROW(applyBps(otherSource, patch), PatchRefused);
  // Byte 6 ends the source size, which takes three bytes for 0xB000, and the ninth byte from the
  // end is the last of the source CRC.
  for (const std::size_t at : {std::size_t{6}, patch.size() / 2, patch.size() - 9}) {
    Bytes damaged = patch;
    // 0x40 leaves the top bit alone, so a damaged number still ends at the same byte.
    damaged[at] ^= 0x40;
    EXPECT_THROW(applyBps(change.source, damaged), PatchRefused) << at;
  }
}

// The values sit on either side of a change in length: 127 is the last number of one byte and
// 16511 the last of two (127 + 128 + 127 * 128).
TEST(PatchesTest, BpsNumbersHaveOneSpellingEach) {
  struct Case {
    std::uint64_t number;
    Bytes spelled;
  };
  // 128 is 0x00 then 0x80: the continuation counts one.
  const Case cases[] = {{0, {0x80}},
                        {1, {0x81}},
                        {127, {0xFF}},
                        {128, {0x00, 0x80}},
                        {255, {0x7F, 0x80}},
                        {16511, {0x7F, 0xFF}},
                        {16512, {0x00, 0x00, 0x80}}};
  for (const Case& c : cases) {
    Bytes spelled;
    BpsPatch::appendNumber(spelled, c.number);
    EXPECT_EQ(spelled, c.spelled) << c.number;
  }
}

TEST(Crc32Test, KnownValues) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32::of(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
            0xCBF43926u);
  // With no input the initial all-ones value is just inverted, giving 0.
  EXPECT_EQ(Crc32::of({}), 0u);
  // 5000 bytes take in every byte value many times over.
  const Bytes image = counting(5000);
  EXPECT_EQ(Crc32::of(image), testing::crc32Bitwise(image.data(), image.size()));
}

}  // namespace
}  // namespace tindre
