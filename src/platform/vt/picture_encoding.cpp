// A picture in the forms terminals take: PNG (for the kitty graphics protocol and iTerm2's inline
// images), sixel, and half-block cells.
//
// The sequences:
//   ESC _ G a=T,f=100,i=N,q=2,C=1,m=1 ; base64 ESC \   kitty: transmit a PNG and show it at the
//                          cursor without moving it (m=1: more chunks follow, each at most 4096
//                          bytes of base64, the last m=0); q=2 keeps the terminal from answering;
//                          c=C,r=R scales it to C columns by R rows (by the nearest pixel);
//                          z=Z above the images of lower z in the same cells
//   ESC _ G a=d,d=I,i=N,q=2 ESC \   kitty: the image of id N and its placements deleted
//   ESC P 0;1;0 q " 1;1;W;H # c;2;r;g;b ... ESC \   sixel at 1:1 pixels, the pixels not drawn left
//                          as the screen has them (P2=1); colours in percent
//   ESC ] 1337 ; File=inline=1;size=N;width=Wpx;height=Hpx;preserveAspectRatio=0;
//                          doNotMoveCursor=1 : base64 BEL   iTerm2: an inline PNG
#include "platform/vt/picture_encoding.h"

#include <algorithm>
#include <array>
#include <optional>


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

// The zlib stream of the bytes, at the deflate's most thorough search.
std::string compressed(std::string raw) {
  constexpr int quality = 16;
  int length = 0;
  unsigned char* data = stbi_zlib_compress(reinterpret_cast<unsigned char*>(raw.data()),
                                           static_cast<int>(raw.size()), &length, quality);
  std::string out(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  STBIW_FREE(data);
  return out;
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

IndexedPicture scaledPicture(const IndexedPicture& picture, PictureScale scale) {
  if (scale.times == 1 && scale.shrink == 1) return picture;
  IndexedPicture out;
  out.colours = picture.colours;
  out.width = (picture.width * scale.times + scale.shrink - 1) / scale.shrink;
  out.height = (picture.height * scale.times + scale.shrink - 1) / scale.shrink;
  out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.pixels.push_back(
          pixelAt(picture, x * scale.shrink / scale.times, y * scale.shrink / scale.times));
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

std::string kittyImage(const IndexedPicture& picture, unsigned id, int columns, int rows,
                       int layer) {
  const std::string data = base64Of(pngOf(picture));
  std::string out;
  for (std::size_t at = 0; at < data.size() || at == 0; at += kittyChunk) {
    const bool more = at + kittyChunk < data.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=100,i=" + std::to_string(id) + ",q=2,C=1,";
      if (columns > 0 && rows > 0)
        out += "c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",";
      if (layer > 0) out += "z=" + std::to_string(layer) + ",";
    }
    out += more ? "m=1;" : "m=0;";
    out += std::string_view(data).substr(at, kittyChunk);
    out += "\x1b\\";
  }
  return out;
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

HalfBlocks halfBlocksOf(const IndexedPicture& picture, Rgb background) {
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
      // A cell of one colour is a blank in it: a blank's foreground is no colour to send.
      if (upper && lower && *upper == *lower)
        cell = {' ', *upper, *upper};
      else if (upper)
        cell = {upperHalfBlock, *upper, lower.value_or(background)};
      else if (lower)
        cell = {lowerHalfBlock, *lower, background};
      blocks.cells.push_back(cell);
    }
  }
  return blocks;
}

}  // namespace tindre::platform::vt
