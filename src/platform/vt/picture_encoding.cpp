// A picture in the forms terminals take: PNG (for the kitty graphics protocol and iTerm2's inline
// images), sixel, and half-block cells.
//
// The sequences:
//   ESC _ G a=T,f=100,i=N,q=2,C=1,m=1 ; base64 ESC \   kitty: transmit a PNG and show it at the
//                          cursor without moving it (m=1: more chunks follow, each at most 4096
//                          bytes of base64, the last m=0; one chunk alone needs no m); q=2 keeps
//                          the terminal from answering; c=C,r=R scales it to C columns by R rows
//                          (by the nearest pixel); X=x,Y=y starts it that many pixels into the
//                          cursor's cell; z=Z above the images of lower z in the same cells
//   ESC _ G a=T,f=32,s=W,v=H,o=z,i=N,... ; base64 ESC \   kitty: the same image as W x H pixels of
//                          8-bit RGBA, deflated in a zlib stream (o=z)
//   ESC _ G a=d,d=I,i=N,q=2 ESC \   kitty: the image of id N and its placements deleted
//   ESC P 0;1;0 q " 1;1;W;H # c;2;r;g;b ... ESC \   sixel at 1:1 pixels, the pixels not drawn left
//                          as the screen has them (P2=1); colours in percent
//   ESC ] 1337 ; File=inline=1;size=N;width=Wpx;height=Hpx;preserveAspectRatio=0;
//                          doNotMoveCursor=1 : base64 BEL   iTerm2: an inline PNG
#include "platform/vt/picture_encoding.h"

#include <algorithm>
#include <array>
#include <optional>
#include <queue>
#include <string_view>
#include <utility>
#include <vector>
#include <functional>


// stb_image_write's deflate, kept to this file; the picture files are read and written with the
// same library.
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tindre::platform::vt {
namespace {

constexpr std::uint8_t upperHalfBlock = 0xDF;
constexpr std::uint8_t lowerHalfBlock = 0xDC;
constexpr std::size_t kittyChunk = 4096;

void appendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The CRC-32 a PNG chunk ends with (reflected polynomial 0xEDB88320), bit by bit: a picture's
// chunks are small.
std::uint32_t chunkCrc(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char byte : bytes) {
    crc ^= static_cast<std::uint8_t>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

void appendChunk(std::string& png, std::string_view type, std::string_view data) {
  appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  png += body;
  appendBigEndian(png, chunkCrc(body));
}

// The same bytes as one deflate block of codes made for them (stb's deflate has only the fixed
// codes, which spend 8 or 9 bits on every literal): LZ77 matches found along hash chains, then
// Huffman codes of at most 15 bits for what the picture's data holds.
class BitWriter {
 public:
  void put(std::uint32_t value, int bits) {
    pending_ |= value << count_;
    count_ += bits;
    while (count_ >= 8) {
      out_ += static_cast<char>(pending_ & 0xFF);
      pending_ >>= 8;
      count_ -= 8;
    }
  }
  // A Huffman code goes most significant bit first.
  void putCode(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    put(reversed, length);
  }
  std::string finish() {
    if (count_ > 0) out_ += static_cast<char>(pending_ & 0xFF);
    pending_ = 0;
    count_ = 0;
    return std::move(out_);
  }

 private:
  std::string out_;
  std::uint32_t pending_ = 0;
  int count_ = 0;
};

constexpr std::array<int, 29> lengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> lengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> distanceBase{1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                           33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> distanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The code index whose base is the largest not above `value`.
template <std::size_t N>
int codeFor(const std::array<int, N>& bases, int value) {
  int code = 0;
  while (code + 1 < static_cast<int>(N) && bases[static_cast<std::size_t>(code + 1)] <= value) ++code;
  return code;
}

// Huffman code lengths for the counts, none longer than `limit`: where the tree grows too deep the
// counts are halved (each used one kept at least 1) and the tree made again.
std::vector<int> codeLengths(std::vector<std::uint32_t> counts, int limit) {
  std::vector<int> lengths(counts.size(), 0);
  for (;;) {
    std::vector<std::size_t> used;
    for (std::size_t i = 0; i < counts.size(); ++i)
      if (counts[i] > 0) used.push_back(i);
    std::fill(lengths.begin(), lengths.end(), 0);
    if (used.size() == 1) {
      lengths[used[0]] = 1;
      return lengths;
    }
    // Nodes: the leaves, then the joined pairs; each one's parent, for the depths.
    struct Node {
      std::uint64_t weight;
      std::size_t parent;
    };
    std::vector<Node> nodes;
    using Entry = std::pair<std::uint64_t, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (const std::size_t symbol : used) {
      queue.push({counts[symbol], nodes.size()});
      nodes.push_back({counts[symbol], 0});
    }
    while (queue.size() > 1) {
      const Entry a = queue.top();
      queue.pop();
      const Entry b = queue.top();
      queue.pop();
      const std::size_t joined = nodes.size();
      nodes.push_back({a.first + b.first, 0});
      nodes[a.second].parent = joined;
      nodes[b.second].parent = joined;
      queue.push({a.first + b.first, joined});
    }
    const std::size_t root = nodes.size() - 1;
    int deepest = 0;
    for (std::size_t leaf = 0; leaf < used.size(); ++leaf) {
      int depth = 0;
      for (std::size_t node = leaf; node != root; node = nodes[node].parent) ++depth;
      lengths[used[leaf]] = depth;
      deepest = std::max(deepest, depth);
    }
    if (deepest <= limit) return lengths;
    for (std::uint32_t& count : counts)
      if (count > 0) count = std::max<std::uint32_t>(1, count / 2);
  }
}

// The canonical codes of the lengths.
std::vector<std::uint32_t> canonicalCodes(const std::vector<int>& lengths) {
  std::array<std::uint32_t, 17> perLength{};
  for (const int length : lengths)
    if (length > 0) ++perLength[static_cast<std::size_t>(length)];
  std::array<std::uint32_t, 17> next{};
  std::uint32_t code = 0;
  for (std::size_t bits = 1; bits <= 16; ++bits) {
    code = (code + perLength[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  for (std::size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i] > 0) codes[i] = next[static_cast<std::size_t>(lengths[i])]++;
  return codes;
}

std::string deflatedWithOwnCodes(std::string_view raw) {
  // LZ77: the longest earlier match of at least 3 bytes within 32 KiB, along at most 256 links.
  struct Token {
    int length = 0;  // 0: a literal
    int value = 0;   // the literal, or the distance
  };
  constexpr std::size_t window = 32768, hashSize = 1 << 15;
  constexpr int maxChain = 256;
  std::vector<Token> tokens;
  std::vector<int> head(hashSize, -1), previous(raw.size(), -1);
  const auto hashAt = [&](std::size_t at) {
    return (static_cast<std::uint8_t>(raw[at]) << 10 ^ static_cast<std::uint8_t>(raw[at + 1]) << 5 ^
            static_cast<std::uint8_t>(raw[at + 2])) & (hashSize - 1);
  };
  const auto insert = [&](std::size_t at) {
    if (at + 3 > raw.size()) return;
    const std::size_t hash = hashAt(at);
    previous[at] = head[hash];
    head[hash] = static_cast<int>(at);
  };
  // The longest earlier match at `at` (length, distance); a length under 3 is none.
  const auto longestMatch = [&](std::size_t at) {
    int bestLength = 0, bestDistance = 0;
    if (at + 3 > raw.size()) return std::pair{bestLength, bestDistance};
    const std::size_t most = std::min<std::size_t>(258, raw.size() - at);
    int chain = 0;
    for (int candidate = head[hashAt(at)];
         candidate >= 0 && at - static_cast<std::size_t>(candidate) <= window && chain < maxChain;
         candidate = previous[static_cast<std::size_t>(candidate)], ++chain) {
      std::size_t length = 0;
      while (length < most && raw[static_cast<std::size_t>(candidate) + length] == raw[at + length])
        ++length;
      if (static_cast<int>(length) > bestLength) {
        bestLength = static_cast<int>(length);
        bestDistance = static_cast<int>(at - static_cast<std::size_t>(candidate));
        if (length == most) break;
      }
    }
    return std::pair{bestLength, bestDistance};
  };
  for (std::size_t at = 0; at < raw.size();) {
    const auto [length, distance] = longestMatch(at);
    if (length < 3) {
      tokens.push_back({0, static_cast<std::uint8_t>(raw[at])});
      insert(at);
      ++at;
      continue;
    }
    insert(at);
    // Lazily: where the match one byte on is longer, this byte goes as a literal and that match
    // is taken instead (RGBA's four-byte pixels often begin a better match a byte later).
    if (length < 258 && longestMatch(at + 1).first > length) {
      tokens.push_back({0, static_cast<std::uint8_t>(raw[at])});
      ++at;
      continue;
    }
    tokens.push_back({length, distance});
    for (int i = 1; i < length; ++i) insert(at + static_cast<std::size_t>(i));
    at += static_cast<std::size_t>(length);
  }
  std::vector<std::uint32_t> literalCounts(286, 0), distanceCounts(30, 0);
  for (const Token& token : tokens) {
    if (token.length == 0) {
      ++literalCounts[static_cast<std::size_t>(token.value)];
    } else {
      ++literalCounts[257 + static_cast<std::size_t>(codeFor(lengthBase, token.length))];
      ++distanceCounts[static_cast<std::size_t>(codeFor(distanceBase, token.value))];
    }
  }
  ++literalCounts[256];  // the block's end
  if (std::all_of(distanceCounts.begin(), distanceCounts.end(), [](auto n) { return n == 0; }))
    distanceCounts[0] = 1;  // a block names at least one distance code
  const std::vector<int> literalLengths = codeLengths(literalCounts, 15);
  const std::vector<int> distanceLengths = codeLengths(distanceCounts, 15);
  const std::vector<std::uint32_t> literalCodes = canonicalCodes(literalLengths);
  const std::vector<std::uint32_t> distanceCodes = canonicalCodes(distanceLengths);
  std::size_t literals = 286, distances = 30;
  while (literals > 257 && literalLengths[literals - 1] == 0) --literals;
  while (distances > 1 && distanceLengths[distances - 1] == 0) --distances;
  // Both tables' lengths in one run, run-length coded: 16 repeats the last 3 to 6 times, 17 and
  // 18 are 3 to 10 and 11 to 138 zeros.
  std::vector<int> all(literalLengths.begin(), literalLengths.begin() + static_cast<long>(literals));
  all.insert(all.end(), distanceLengths.begin(), distanceLengths.begin() + static_cast<long>(distances));
  struct Run {
    int symbol;
    int extra;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < all.size();) {
    std::size_t same = 1;
    while (i + same < all.size() && all[i + same] == all[i]) ++same;
    if (all[i] == 0 && same >= 3) {
      const std::size_t taken = std::min<std::size_t>(same, 138);
      runs.push_back(taken >= 11 ? Run{18, static_cast<int>(taken - 11)} : Run{17, static_cast<int>(taken - 3)});
      i += taken;
    } else if (all[i] != 0 && same >= 4) {
      runs.push_back({all[i], 0});
      const std::size_t taken = std::min<std::size_t>(same - 1, 6);
      runs.push_back({16, static_cast<int>(taken - 3)});
      i += taken + 1;
    } else {
      runs.push_back({all[i], 0});
      ++i;
    }
  }
  std::vector<std::uint32_t> runCounts(19, 0);
  for (const Run& run : runs) ++runCounts[static_cast<std::size_t>(run.symbol)];
  const std::vector<int> runLengths = codeLengths(runCounts, 7);
  const std::vector<std::uint32_t> runCodes = canonicalCodes(runLengths);
  constexpr std::array<std::size_t, 19> runOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::size_t runCodeCount = 19;
  while (runCodeCount > 4 && runLengths[runOrder[runCodeCount - 1]] == 0) --runCodeCount;

  BitWriter bits;
  bits.put(1, 1);  // the last block
  bits.put(2, 2);  // of codes of its own
  bits.put(static_cast<std::uint32_t>(literals - 257), 5);
  bits.put(static_cast<std::uint32_t>(distances - 1), 5);
  bits.put(static_cast<std::uint32_t>(runCodeCount - 4), 4);
  for (std::size_t i = 0; i < runCodeCount; ++i)
    bits.put(static_cast<std::uint32_t>(runLengths[runOrder[i]]), 3);
  for (const Run& run : runs) {
    const auto symbol = static_cast<std::size_t>(run.symbol);
    bits.putCode(runCodes[symbol], runLengths[symbol]);
    if (run.symbol == 16) bits.put(static_cast<std::uint32_t>(run.extra), 2);
    if (run.symbol == 17) bits.put(static_cast<std::uint32_t>(run.extra), 3);
    if (run.symbol == 18) bits.put(static_cast<std::uint32_t>(run.extra), 7);
  }
  for (const Token& token : tokens) {
    if (token.length == 0) {
      const auto symbol = static_cast<std::size_t>(token.value);
      bits.putCode(literalCodes[symbol], literalLengths[symbol]);
      continue;
    }
    const int lengthCode = codeFor(lengthBase, token.length);
    const std::size_t symbol = 257 + static_cast<std::size_t>(lengthCode);
    bits.putCode(literalCodes[symbol], literalLengths[symbol]);
    bits.put(static_cast<std::uint32_t>(token.length - lengthBase[static_cast<std::size_t>(lengthCode)]),
             lengthExtra[static_cast<std::size_t>(lengthCode)]);
    const int distanceCode = codeFor(distanceBase, token.value);
    const auto d = static_cast<std::size_t>(distanceCode);
    bits.putCode(distanceCodes[d], distanceLengths[d]);
    bits.put(static_cast<std::uint32_t>(token.value - distanceBase[d]), distanceExtra[d]);
  }
  bits.putCode(literalCodes[256], literalLengths[256]);
  // The zlib wrapper: deflate with a 32 KiB window, then the Adler-32 of the bytes.
  std::string out("\x78\xda", 2);
  out += bits.finish();
  std::uint32_t a = 1, b = 0;
  for (const char byte : raw) {
    a = (a + static_cast<std::uint8_t>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  appendBigEndian(out, b << 16 | a);
  return out;
}

// The zlib stream of the bytes: stb's at its most thorough search, or the block of codes of its
// own where that is smaller.
std::string compressed(std::string raw) {
  std::string own = deflatedWithOwnCodes(raw);
  constexpr int quality = 16;
  int length = 0;
  unsigned char* data = stbi_zlib_compress(reinterpret_cast<unsigned char*>(raw.data()),
                                           static_cast<int>(raw.size()), &length, quality);
  std::string out(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  STBIW_FREE(data);
  return own.size() < out.size() ? own : out;
}

std::uint8_t pixelAt(const IndexedPicture& picture, int x, int y) {
  return picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                        static_cast<std::size_t>(x)];
}

bool isClear(const IndexedPicture& picture, std::uint8_t pixel) {
  return pixel == IndexedPicture::clearPixel || pixel >= picture.colours.size();
}

int percentOf(std::uint8_t channel) {
  return (channel * 100 + 127) / 255;
}

// One band of six rows: each colour's six-pixel columns, run-length coded, colour after colour
// back over the band's start. A later colour paints over an earlier one, so each colour may also
// set the pixels of the colours after it: the widest first, its runs then bridge the gaps the
// others fill, which takes a shaded shape's band from a run per change of shade to a few.
void appendSixelBand(std::string& out, const IndexedPicture& picture, int top) {
  const std::size_t width = static_cast<std::size_t>(picture.width);
  struct Colour {
    std::size_t index;
    std::size_t first;  // its columns in the band
    std::size_t last;
    std::vector<std::uint8_t> bits;
  };
  std::vector<Colour> colours;
  for (std::size_t c = 0; c < picture.colours.size() && c < IndexedPicture::maxColours; ++c) {
    Colour colour{c, width, 0, std::vector<std::uint8_t>(width, 0)};
    for (std::size_t x = 0; x < width; ++x) {
      for (int dy = 0; dy < 6 && top + dy < picture.height; ++dy)
        if (pixelAt(picture, static_cast<int>(x), top + dy) == c)
          colour.bits[x] = static_cast<std::uint8_t>(colour.bits[x] | 1 << dy);
      if (colour.bits[x] != 0) {
        colour.first = std::min(colour.first, x);
        colour.last = x;
      }
    }
    if (colour.first < width) colours.push_back(std::move(colour));
  }
  std::stable_sort(colours.begin(), colours.end(), [](const Colour& a, const Colour& b) {
    return a.last - a.first > b.last - b.first;
  });
  std::vector<std::uint8_t> later(width, 0);  // the pixels of the colours still to come
  std::vector<std::string> rows(colours.size());
  for (std::size_t k = colours.size(); k-- > 0;) {
    const Colour& colour = colours[k];
    std::string& row = rows[k];
    row = '#';
    row += std::to_string(colour.index + 1);
    int last = 0, run = 0;
    const auto flush = [&] {
      if (run > 3) {
        row += '!';
        row += std::to_string(run);
        row += static_cast<char>('?' + last);
      } else
        row.append(static_cast<std::size_t>(run), static_cast<char>('?' + last));
    };
    for (std::size_t x = 0; x <= colour.last; ++x) {
      int bits = 0;
      if (x >= colour.first) {
        const int own = colour.bits[x], most = own | later[x];
        // The run goes on wherever its value lies between what must and what may be set.
        bits = run > 0 && (last & own) == own && (last | most) == most ? last : most;
      }
      if (bits != last || run == 0) {
        if (run > 0) flush();
        last = bits;
        run = 0;
      }
      ++run;
    }
    flush();
    for (std::size_t x = 0; x < width; ++x)
      later[x] = static_cast<std::uint8_t>(later[x] | colour.bits[x]);
  }
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (k > 0) out += '$';  // back to the band's start for the next colour
    out += rows[k];
  }
}

}  // namespace

PictureScale fitPicture(int width, int height, int roomWidth, int roomHeight) {
  if (width <= 0 || height <= 0 || roomWidth <= 0 || roomHeight <= 0) return {};
  const int times = std::min(roomWidth / width, roomHeight / height);
  if (times >= 1) return {times, 1};
  int shrink = 2;
  while ((width + shrink - 1) / shrink > roomWidth || (height + shrink - 1) / shrink > roomHeight)
    ++shrink;
  return {1, shrink};
}

namespace {

// The one pixel kept of the block [left, right) x [top, bottom) when a picture is shrunk, never a
// mixture: clear only where most of the block is clear; else the latest colour that runs a line's
// length through the block, else its most frequent colour, the later of equals. A sprite's shades
// run from light to dark, so its outline survives as a line and its darker shading wins a tie.
std::uint8_t keptPixel(const IndexedPicture& picture, int left, int top, int right, int bottom) {
  std::array<int, IndexedPicture::maxColours> counts{};
  int clear = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const std::uint8_t pixel = pixelAt(picture, x, y);
      if (isClear(picture, pixel) || pixel >= counts.size())
        ++clear;
      else
        ++counts[pixel];
    }
  }
  if (2 * clear > (right - left) * (bottom - top)) return IndexedPicture::clearPixel;
  const int line = std::min(right - left, bottom - top);
  for (std::size_t c = counts.size(); c-- > 0;)
    if (counts[c] >= line) return static_cast<std::uint8_t>(c);
  std::size_t most = 0;
  for (std::size_t c = 0; c < counts.size(); ++c)
    if (counts[c] >= counts[most]) most = c;
  return static_cast<std::uint8_t>(most);
}

}  // namespace

IndexedPicture scaledPicture(const IndexedPicture& picture, PictureScale scale) {
  if (scale.times == 1 && scale.shrink == 1) return picture;
  IndexedPicture out;
  out.colours = picture.colours;
  out.width = (picture.width * scale.times + scale.shrink - 1) / scale.shrink;
  out.height = (picture.height * scale.times + scale.shrink - 1) / scale.shrink;
  out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  if (scale.shrink == 1) {
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        out.pixels.push_back(pixelAt(picture, x / scale.times, y / scale.times));
    return out;
  }
  // Each pixel of the result stands for the source pixels [first, end) on each axis.
  const auto first = [&scale](int at) { return at * scale.shrink / scale.times; };
  const auto end = [&scale, &first](int at, int length) {
    return std::min(length, std::max(first(at) + 1, (at + 1) * scale.shrink / scale.times));
  };
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.pixels.push_back(
          keptPixel(picture, first(x), first(y), end(x, picture.width), end(y, picture.height)));
  return out;
}

std::string pngOf(const IndexedPicture& picture) {
  // The clear pixels take entry 0, the one transparent entry, so the transparency chunk is one
  // byte; the colours follow it.
  const std::size_t entries = picture.colours.size() + 1;
  // As few bits a pixel as the entries need: fewer bytes for the deflate to search.
  const int bits = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  appendBigEndian(header, static_cast<std::uint32_t>(picture.width));
  appendBigEndian(header, static_cast<std::uint32_t>(picture.height));
  header += static_cast<char>(bits);
  header += std::string("\x03\x00\x00\x00", 4);  // indexed, deflate, no filter choice, no interlace
  appendChunk(png, "IHDR", header);
  std::string palette(3, '\0');
  for (const Rgb& colour : picture.colours) {
    palette += static_cast<char>(colour.red);
    palette += static_cast<char>(colour.green);
    palette += static_cast<char>(colour.blue);
  }
  appendChunk(png, "PLTE", palette);
  appendChunk(png, "tRNS", std::string(1, '\0'));
  const std::size_t rowBytes = (static_cast<std::size_t>(picture.width) * bits + 7) / 8;
  // Unfiltered, and with each row that repeats the one above as the Up filter's zeros: the
  // smaller after the deflate (the zeros win on a picture scaled up, lose on one at its own size).
  std::string raw, filtered;
  raw.reserve(static_cast<std::size_t>(picture.height) * (rowBytes + 1));
  filtered.reserve(raw.capacity());
  std::string above;
  for (int y = 0; y < picture.height; ++y) {
    std::string row(rowBytes, '\0');
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t pixel = pixelAt(picture, x, y);
      const unsigned entry = isClear(picture, pixel) ? 0u : pixel + 1u;
      const std::size_t bit = static_cast<std::size_t>(x) * bits;
      row[bit / 8] = static_cast<char>(static_cast<unsigned char>(row[bit / 8]) |
                                       entry << (8 - bits - bit % 8));
    }
    raw += '\0';
    raw += row;
    if (row == above) {
      filtered += '\2';
      filtered.append(rowBytes, '\0');
    } else {
      filtered += '\0';
      filtered += row;
    }
    above = std::move(row);
  }
  std::string data = compressed(std::move(raw));
  if (std::string other = compressed(std::move(filtered)); other.size() < data.size())
    data = std::move(other);
  appendChunk(png, "IDAT", data);
  appendChunk(png, "IEND", {});
  return png;
}

std::string base64Of(std::string_view bytes) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
    if (left > 2) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    out += left > 1 ? alphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? alphabet[group & 63] : '=';
  }
  return out;
}

namespace {

// The pixels as 8-bit RGBA, row by row. A clear pixel (alpha 0) takes the colour of the last
// pixel that has one, so that only the alpha changes at a shape's edge: an image of one colour
// deflates a tenth smaller than with the clear pixels black.
std::string rgbaOf(const IndexedPicture& picture) {
  std::string out;
  out.reserve(picture.pixels.size() * 4);
  Rgb last = picture.colours.empty() ? Rgb{} : picture.colours.front();
  for (const std::uint8_t pixel : picture.pixels) {
    const bool clear = isClear(picture, pixel);
    if (!clear) last = picture.colours[pixel];
    out += static_cast<char>(last.red);
    out += static_cast<char>(last.green);
    out += static_cast<char>(last.blue);
    out += clear ? '\0' : '\xff';
  }
  return out;
}

// The transmit-and-show of the image's data in the form `format` names, in chunks (the last
// one's m=0 is the default, left out where there is one chunk).
std::string kittySequence(std::string_view data, std::string_view format, unsigned id,
                          const KittyPlacement& placement) {
  std::string out;
  const bool chunked = data.size() > kittyChunk;
  for (std::size_t at = 0; at < data.size() || at == 0; at += kittyChunk) {
    const bool more = at + kittyChunk < data.size();
    out += "\x1b_G";
    std::string keys;
    if (at == 0) {
      keys = "a=T,";
      keys += format;
      keys += ",i=" + std::to_string(id) + ",q=2,C=1";
      if (placement.columns > 0 && placement.rows > 0)
        keys += ",c=" + std::to_string(placement.columns) + ",r=" + std::to_string(placement.rows);
      if (placement.offsetX > 0) keys += ",X=" + std::to_string(placement.offsetX);
      if (placement.offsetY > 0) keys += ",Y=" + std::to_string(placement.offsetY);
      if (placement.layer > 0) keys += ",z=" + std::to_string(placement.layer);
    }
    if (chunked) {
      if (!keys.empty()) keys += ',';
      keys += more ? "m=1" : "m=0";
    }
    out += keys;
    out += ';';
    out += data.substr(at, kittyChunk);
    out += "\x1b\\";
  }
  return out;
}

}  // namespace

std::string kittyImage(const IndexedPicture& picture, unsigned id, const KittyPlacement& placement) {
  // The smaller of the two forms: the PNG's chunks cost some 90 bytes, which the RGBA's four bytes
  // a pixel win back where the picture has few colours in long runs (the pixels of one changed
  // colour); a picture of more colours is smaller as a PNG of a few bits a pixel.
  std::string png = kittySequence(base64Of(pngOf(picture)), "f=100", id, placement);
  std::string rgba = kittySequence(
      base64Of(compressed(rgbaOf(picture))),
      "f=32,s=" + std::to_string(picture.width) + ",v=" + std::to_string(picture.height) + ",o=z",
      id, placement);
  return rgba.size() < png.size() ? rgba : png;
}

std::string kittyRemoval(unsigned id) {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
}

std::string sixelImage(const IndexedPicture& picture) {
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(picture.width) + ";" +
                    std::to_string(picture.height);
  // Registers from 1: some terminals keep register 0 as their background.
  for (std::size_t c = 0; c < picture.colours.size(); ++c) {
    const Rgb& colour = picture.colours[c];
    out += '#';
    out += std::to_string(c + 1);
    out += ";2;";
    out += std::to_string(percentOf(colour.red));
    out += ';';
    out += std::to_string(percentOf(colour.green));
    out += ';';
    out += std::to_string(percentOf(colour.blue));
  }
  for (int top = 0; top < picture.height; top += 6) {
    appendSixelBand(out, picture, top);
    if (top + 6 < picture.height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

std::string inlineImage(const IndexedPicture& picture) {
  const std::string png = pngOf(picture);
  return "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) +
         ";width=" + std::to_string(picture.width) + "px;height=" + std::to_string(picture.height) +
         "px;preserveAspectRatio=0;doNotMoveCursor=1:" + base64Of(png) + "\a";
}

HalfBlocks halfBlocksOf(const IndexedPicture& picture, std::optional<Rgb> background,
                        OneColourCell oneColour) {
  HalfBlocks blocks;
  blocks.columns = picture.width;
  blocks.rows = (picture.height + 1) / 2;
  const auto colourAt = [&](int x, int y) -> std::optional<Rgb> {
    if (y >= picture.height) return std::nullopt;
    const std::uint8_t pixel = pixelAt(picture, x, y);
    if (isClear(picture, pixel)) return std::nullopt;
    return picture.colours[pixel];
  };
  for (int row = 0; row < blocks.rows; ++row) {
    for (int x = 0; x < picture.width; ++x) {
      const std::optional<Rgb> upper = colourAt(x, row * 2);
      const std::optional<Rgb> lower = colourAt(x, row * 2 + 1);
      HalfBlockCell cell{' ', background, background};
      if (upper && lower && *upper == *lower && oneColour == OneColourCell::Blank)
        cell = {' ', *upper, *upper};
      else if (upper)
        cell = {upperHalfBlock, *upper, lower ? lower : background};
      else if (lower)
        cell = {lowerHalfBlock, *lower, background};
      blocks.cells.push_back(cell);
    }
  }
  return blocks;
}

}  // namespace tindre::platform::vt
