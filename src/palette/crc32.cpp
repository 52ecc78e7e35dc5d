// CRC-32 by a table of the 256 byte remainders, built at compile time; where the processor
// multiplies without carries (x86-64's PCLMULQDQ), long runs are folded 64 bytes at a time, so
// that a patch of a large image costs about what reading it does.
#include "palette/crc32.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TINDRE_CRC_FOLDING 1
#endif

namespace tindre {
namespace {

constexpr std::uint32_t polynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> remainders = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t r = n;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ polynomial : r >> 1;
    table[n] = r;
  }
  return table;
}();

// The register as it runs (before the final inversion).
std::uint32_t byTable(std::uint32_t state, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) state = remainders[(state ^ byte) & 0xFF] ^ (state >> 8);
  return state;
}

#ifdef TINDRE_CRC_FOLDING

// Folding by carry-less multiplication: four 128-bit lanes are each multiplied forward by
// x^(512±32) mod P and added to the next 64 bytes, then folded into one lane, reduced to 64 and
// 32 bits and brought to the remainder by Barrett's reduction. The constants are those powers of
// x modulo the polynomial, bit-reflected, with P and its Barrett quotient last.
constexpr long long foldBy4Low = 0x154442bd4, foldBy4High = 0x1c6e41596;
constexpr long long foldBy1Low = 0x1751997d0, foldBy1High = 0x0ccaa009e;
constexpr long long fold64 = 0x163cd6124;
constexpr long long reflectedP = 0x1DB710641, barrettQuotient = 0x1F7011641;
constexpr std::size_t lane = 16;
constexpr std::size_t lanes = 4 * lane;

__attribute__((target("pclmul,sse4.1"))) inline __m128i folded(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// At least 64 bytes, a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t byFolding(std::uint32_t state,
                                                                 const std::uint8_t* at,
                                                                 std::size_t length) {
  const __m128i by4 = _mm_set_epi64x(foldBy4High, foldBy4Low);
  const __m128i by1 = _mm_set_epi64x(foldBy1High, foldBy1Low);
  __m128i x1 = _mm_xor_si128(load(at), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = load(at + lane);
  __m128i x3 = load(at + 2 * lane);
  __m128i x4 = load(at + 3 * lane);
  at += lanes;
  length -= lanes;
  for (; length >= lanes; at += lanes, length -= lanes) {
    x1 = folded(x1, by4, load(at));
    x2 = folded(x2, by4, load(at + lane));
    x3 = folded(x3, by4, load(at + 2 * lane));
    x4 = folded(x4, by4, load(at + 3 * lane));
  }
  x1 = folded(folded(folded(x1, by1, x2), by1, x3), by1, x4);
  for (; length >= lane; at += lane, length -= lane) x1 = folded(x1, by1, load(at));
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, by1, 0x10), _mm_srli_si128(x1, 8));
  x1 =
      _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), _mm_set_epi64x(0, fold64), 0x00),
                    _mm_srli_si128(x1, 4));
  const __m128i barrett = _mm_set_epi64x(barrettQuotient, reflectedP);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(t, x1), 1));
}

bool canFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}

#endif

}  // namespace

std::uint32_t Crc32::update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  std::uint32_t state = ~crc;
#ifdef TINDRE_CRC_FOLDING
  if (bytes.size() >= lanes && canFold()) {
    const std::size_t whole = bytes.size() / lane * lane;
    state = byFolding(state, bytes.data(), whole);
    bytes = bytes.subspan(whole);
  }
#endif
  return ~byTable(state, bytes);
}

}  // namespace tindre
