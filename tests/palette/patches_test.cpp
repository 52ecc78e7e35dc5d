// IPS and BPS patches from the writers, applied by the appliers of the formats' descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "palette/bps_patch.h"
#include "palette/crc32.h"
#include "palette/image_change.h"
#include "palette/ips_patch.h"
#include "palette/patch_appliers.h"

namespace tindre {
namespace {

using testing::applyBps;
using testing::applyIps;
using testing::Bytes;
using testing::PatchRefused;

// Byte i holds (i + 7) mod 256, as the 8-bit counter wraps: offset 249 holds 0 and the values
// repeat every 256 bytes.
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

// The change that makes the target of the source, the source read as a file would be, counting
// the bytes read and the longest read.
struct ReadCount {
  // Bytes handed over: a read clipped by the end of the source adds only what it moved.
  std::size_t bytes = 0;
  // The largest buffer asked for, counted in full even where the source had less to give.
  std::size_t longest = 0;
};
// The change reads through references to source and reads, so both must outlive it. Only writes
// are noted, hence a target shorter than its source would not come out shorter.
ImageChange changeOf(const Bytes& source, const Bytes& target, ReadCount* reads = nullptr) {
  ImageChange change(source.size(), [&source, reads](std::uint64_t offset,
                                                     std::span<std::uint8_t> bytes) {
    const std::size_t moved =
        offset >= source.size() ? 0 : std::min<std::size_t>(bytes.size(), source.size() - offset);
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), moved, bytes.begin());
    if (reads) {
      reads->bytes += moved;
      reads->longest = std::max(reads->longest, bytes.size());
    }
    return moved;
  });
  for (std::size_t i = 0; i < target.size(); ++i) {
    const std::uint8_t before = i < source.size() ? source[i] : 0;
    // Past the source's end even a zero is written: an untouched tail of zeros, as in the grown
    // case, would otherwise leave the target too short.
    if (i >= source.size() || before != target[i]) change.write(i, before, target[i]);
  }
  return change;
}

// Order matters: BpsCarriesTheCrcsOfSourceTargetAndItself takes the case at index 1.
std::vector<Change> changes() {
  std::vector<Change> cases;
  const Bytes image = counting(0xB000);
  cases.push_back({"nothing", image, image});
  Bytes record = image;
  // Changes offsets 0xAD45, 0xAD47, 0xAD49 and 0xAD4B, leaving one unchanged byte between
  // neighbours. XOR with a nonzero value makes each differ whatever it held.
  for (std::size_t k = 0xAD45; k < 0xAD45 + 8; k += 2) record[k] ^= 0x5A;
  cases.push_back({"every other byte of a record", image, record});
  Bytes first = image;
  first[0] = 0xFF;
  cases.push_back({"the first byte", image, first});
  Bytes last = image;
  last.back() = 0;
  cases.push_back({"the last byte", image, last});
  Bytes grown = image;
  grown.resize(0xB100, 0);
  // Leaves zeros on both sides of the one nonzero byte, seven of them at the very end, so the
  // writers must carry the new length as well as the value.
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
    const auto ips = IpsPatch::make(changeOf(change.source, change.target));
    // The writer gives either the patch or a message; checking first names the failing case, where
    // std::get alone would throw.
    ASSERT_TRUE(std::holds_alternative<Bytes>(ips)) << change.what;
    EXPECT_EQ(applyIps(change.source, std::get<Bytes>(ips)), change.target) << change.what;
    const Bytes bps = std::get<Bytes>(BpsPatch::make(changeOf(change.source, change.target)));
    EXPECT_EQ(applyBps(change.source, bps), change.target) << change.what;
  }
}

TEST(PatchesTest, AnUnchangedImageMakesAnEmptyPatch) {
  const Bytes image = counting(64);
  // With no differences the trailer follows the header directly, eight bytes in all.
  EXPECT_EQ(std::get<Bytes>(IpsPatch::make(changeOf(image, image))),
            Bytes({'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'}));
}

TEST(PatchesTest, AnIpsRecordNeverBeginsWhereItWouldReadAsTheTrailer) {
  // These are the letters E, O, F as a big-endian offset. applyIps looks for the trailer before it
  // takes an offset, so a record beginning here would end the patch early and be refused for the
  // bytes after it. A change at this very byte must therefore sit in a record that begins earlier.
  constexpr std::size_t trailerOffset = 0x454F46;
  const Bytes source(trailerOffset + 16, 0);
  for (const std::size_t changed : {trailerOffset, trailerOffset + 1, trailerOffset - 1}) {
    Bytes target = source;
    target[changed] = 0xAA;
    const Bytes patch = std::get<Bytes>(IpsPatch::make(changeOf(source, target)));
    EXPECT_EQ(applyIps(source, patch), target) << changed;
  }
  // A run of changes that is split into records lands a record start exactly there.
  Bytes target = source;
  // A record's size has 16 bits, at most 0xFFFF. Starting that far below the trailer offset, a
  // first record of full length ends just before it, and the next would begin on it.
  for (std::size_t k = trailerOffset - 0xFFFF; k < trailerOffset + 8; ++k) target[k] = 1;
  EXPECT_EQ(applyIps(source, std::get<Bytes>(IpsPatch::make(changeOf(source, target)))), target);
}

TEST(PatchesTest, IpsRefusesAChangePastSixteenMebibytes) {
  // Three offset bytes reach 0xFFFFFF, which is limit - 1. The source itself is longer than that,
  // so what is refused is the place of the change, not the size of the image.
  constexpr std::size_t limit = std::size_t{1} << 24;
  const Bytes source(limit + 4, 0);
  Bytes below = source;
  below[limit - 1] = 1;
  EXPECT_EQ(applyIps(source, std::get<Bytes>(IpsPatch::make(changeOf(source, below)))), below);
  Bytes above = source;
  above[limit] = 1;
  EXPECT_EQ(std::get<std::string>(IpsPatch::make(changeOf(source, above))),
            "an IPS patch reaches no further than 16 MiB; a .bps patch does");
}

TEST(PatchesTest, BpsCarriesTheCrcsOfSourceTargetAndItself) {
  const Change change = changes()[1];
  const Bytes patch = std::get<Bytes>(BpsPatch::make(changeOf(change.source, change.target)));
  // Reads four little-endian bytes, highest first, at a distance from the end: 12 for the source's
  // CRC, 8 for the target's, 4 for the patch's own, which covers all before it, the other two CRCs
  // included.
  const auto crcAt = [&](std::size_t fromEnd) {
    std::uint32_t crc = 0;
    for (int k = 3; k >= 0; --k) crc = crc << 8 | patch[patch.size() - fromEnd + k];
    return crc;
  };
  EXPECT_EQ(crcAt(12), testing::crc32Bitwise(change.source.data(), change.source.size()));
  EXPECT_EQ(crcAt(8), testing::crc32Bitwise(change.target.data(), change.target.size()));
  EXPECT_EQ(crcAt(4), testing::crc32Bitwise(patch.data(), patch.size() - 4));
  // The patch refuses another source, and any byte of it changed.
  Bytes otherSource = change.source;
  otherSource[5] ^= 1;
  EXPECT_THROW(applyBps(otherSource, patch), PatchRefused);
  // The last of these offsets is the top byte of the stored source CRC. applyBps checks the
  // patch's CRC before it runs an action, so damage among the actions is refused there and never
  // gets as far as a copy out of range.
  for (const std::size_t at : {std::size_t{6}, patch.size() / 2, patch.size() - 9}) {
    Bytes damaged = patch;
    damaged[at] ^= 0x40;
    EXPECT_THROW(applyBps(change.source, damaged), PatchRefused) << at;
  }
}

TEST(PatchesTest, BpsNumbersHaveOneSpellingEach) {
  // The cases sit where the spelling grows by a byte. The largest in two bytes is 127 + 128 + 127
  // * 128 = 16511; the next, 128 + 16384 = 16512, needs three.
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
  // No bytes leave the initial 0xFFFFFFFF as it is, and the final inversion makes it 0.
  EXPECT_EQ(Crc32::of({}), 0u);
  const Bytes image = counting(5000);
  EXPECT_EQ(Crc32::of(image), testing::crc32Bitwise(image.data(), image.size()));
}

// Every length about the 16 and 64 bytes that the folded path takes at once, from every start
// within a lane, whole and in two pieces, against the bitwise definition.
TEST(Crc32Test, FoldedAndPiecewiseAgreeWithTheDefinition) {
  Bytes bytes(700);
  // The shifted term keeps the pattern from repeating every 256 bytes, so a block taken from the
  // wrong place would not look like the right one.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t((i * 131 + 7) ^ (i >> 3));
  for (std::size_t start = 0; start < 16; ++start) {
    // Steps through each length up to 200, then by 37 to keep the bitwise sums few.
    for (std::size_t length = 0; start + length <= bytes.size(); length += length < 200 ? 1 : 37) {
      const std::span<const std::uint8_t> run(bytes.data() + start, length);
      const std::uint32_t expected = testing::crc32Bitwise(run.data(), run.size());
      ASSERT_EQ(Crc32::of(run), expected) << start << "+" << length;
      // Below length 3 the cut is 0, so update also has to continue from the CRC of nothing.
      const std::size_t cut = length / 3;
      ASSERT_EQ(Crc32::update(Crc32::of(run.first(cut)), run.subspan(cut)), expected)
          << start << "+" << length << " cut at " << cut;
    }
  }
}

TEST(ImageChangeTest, WritesSettleInOrderAndTheLaterWins) {
  const Bytes source = counting(32);
  ImageChange change(source.size(), [&source](std::uint64_t offset, std::span<std::uint8_t> b) {
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), b.size(), b.begin());
    return b.size();
  });
  change.write(10, source[10], 0xAA);
  change.write(3, source[3], source[3]);  // the byte it was: no difference
  // Passes the source's byte again, not the 0xAA written before it.
  change.write(10, source[10], 0xBB);
  change.write(11, source[11], 0xCC);
  change.write(40, 0, 0xDD);  // past the end: zeros between
  EXPECT_EQ(change.targetSize(), 41u);
  const auto runs = change.differences();
  // Ends are exclusive: 10 and 11 join into 10 to 12. Growth counts from the old end, so 32 to 41
  // takes in the zeros at 32 to 39 that no write named.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].start, 10u);
  EXPECT_EQ(runs[0].end, 12u);
  EXPECT_EQ(runs[1].start, 32u);
  EXPECT_EQ(runs[1].end, 41u);
  Bytes target(41);
  change.readTarget(0, target);
  Bytes expected = source;
  expected.resize(41, 0);
  expected[10] = 0xBB;
  expected[11] = 0xCC;
  expected[40] = 0xDD;
  EXPECT_EQ(target, expected);
}

// A patch of a large image reads it in pieces, never whole: an IPS patch only the changed bytes'
// neighbourhood, a BPS patch every byte once, for its checksums.
TEST(PatchesTest, ALargeImageIsReadInPieces) {
  const Bytes source = counting(3 * 1024 * 1024 + 5);
  Bytes target = source;
  target[0xAD45] ^= 1;
  target[source.size() - 1] ^= 1;
  ReadCount ipsReads;
  const auto ips = IpsPatch::make(changeOf(source, target, &ipsReads));
  EXPECT_EQ(applyIps(source, std::get<Bytes>(ips)), target);
  EXPECT_EQ(ipsReads.bytes, 0u) << "each changed byte is known from its write";
  ReadCount bpsReads;
  const auto bps = BpsPatch::make(changeOf(source, target, &bpsReads));
  EXPECT_EQ(applyBps(source, std::get<Bytes>(bps)), target);
  // The sum equals the size only if no byte is fetched a second time for another checksum.
  EXPECT_EQ(bpsReads.bytes, source.size());
  EXPECT_LE(bpsReads.longest, 256u * 1024);
}

// A source that comes up shorter than it said (cut meanwhile) gives no patch with a wrong sum.
TEST(PatchesTest, ASourceCutWhileReadGivesNoBpsPatch) {
  // Claims 1000 bytes, yet each read delivers half of what was asked; the writer has to notice the
  // short count and answer with a message instead of a patch.
  ImageChange change(1000,
                     [](std::uint64_t, std::span<std::uint8_t> bytes) { return bytes.size() / 2; });
  change.write(5, 0, 1);
  EXPECT_TRUE(std::holds_alternative<std::string>(BpsPatch::make(change)));
}

}  // namespace
}  // namespace tindre
