// Appliers of IPS and BPS patches written from the formats' published descriptions, so that a
// writer is judged by what a patching tool would make of its output.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tindre::testing {

using Bytes = std::vector<std::uint8_t>;

// A patch the applier refuses (a bad header, a record cut short, a CRC that does not match).
struct PatchRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// IPS: "PATCH"; records until the three bytes "EOF" where an offset would be. A record is a
// 3-byte big-endian offset and a 2-byte big-endian size; size 0 is a run: a 2-byte count and the
// one byte repeated. Writing past the end grows the file.
inline Bytes applyIps(Bytes image, const Bytes& patch) {
  std::size_t at = 0;
  const auto take = [&](std::size_t count) {
    if (patch.size() - at < count) throw PatchRefused("IPS: cut short");
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < count; ++k) value = value << 8 | patch[at++];
    return value;
  };
  if (patch.size() < 5 || std::string(patch.begin(), patch.begin() + 5) != "PATCH")
    throw PatchRefused("IPS: no PATCH header");
  at = 5;
  const auto put = [&](std::size_t offset, std::uint8_t byte) {
    if (image.size() <= offset) image.resize(offset + 1, 0);
    image[offset] = byte;
  };
  for (;;) {
    if (patch.size() - at >= 3 && patch[at] == 'E' && patch[at + 1] == 'O' &&
        patch[at + 2] == 'F') {
      if (at + 3 != patch.size()) throw PatchRefused("IPS: bytes after EOF");
      return image;
    }
    const std::uint32_t offset = take(3);
    const std::uint32_t size = take(2);
    if (size == 0) {
      const std::uint32_t count = take(2);
      const auto byte = static_cast<std::uint8_t>(take(1));
      for (std::uint32_t k = 0; k < count; ++k) put(offset + k, byte);
    } else {
      for (std::uint32_t k = 0; k < size; ++k) put(offset + k, static_cast<std::uint8_t>(take(1)));
    }
  }
}

// The CRC-32 of zip, bit by bit, without a table.
inline std::uint32_t crc32Bitwise(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

// BPS: "BPS1"; source size, target size and metadata size as numbers (7 bits a byte, low
// first, the top bit ending the number, each continuation adding one), the metadata; actions
// until 12 bytes before the end, each a number (length - 1) << 2 | kind: SourceRead copies the
// source at the output position, TargetRead takes bytes from the patch, SourceCopy and
// TargetCopy read from a relative offset into the source or the output so far ((|d| << 1) |
// sign); last the CRC-32s of source, target and the patch before them, little-endian.
inline Bytes applyBps(const Bytes& source, const Bytes& patch) {
  if (patch.size() < 4 + 12 || std::string(patch.begin(), patch.begin() + 4) != "BPS1")
    throw PatchRefused("BPS: no BPS1 header");
  const std::size_t actionsEnd = patch.size() - 12;
  std::size_t at = 4;
  const auto number = [&] {
    std::uint64_t data = 0, shift = 1;
    for (;;) {
      if (at >= actionsEnd) throw PatchRefused("BPS: number cut short");
      const std::uint8_t x = patch[at++];
      data += (x & 0x7F) * shift;
      if (x & 0x80) return data;
      shift <<= 7;
      data += shift;
    }
  };
  const auto crcAt = [&](std::size_t offset) {
    std::uint32_t crc = 0;
    for (int k = 3; k >= 0; --k) crc = crc << 8 | patch[offset + k];
    return crc;
  };
  const std::uint64_t sourceSize = number();
  const std::uint64_t targetSize = number();
  const std::uint64_t metadataSize = number();
  at += metadataSize;
  if (sourceSize != source.size()) throw PatchRefused("BPS: source size differs");
  if (crcAt(actionsEnd) != crc32Bitwise(source.data(), source.size()))
    throw PatchRefused("BPS: source CRC differs");
  if (crcAt(actionsEnd + 8) != crc32Bitwise(patch.data(), actionsEnd + 8))
    throw PatchRefused("BPS: patch CRC differs");
  Bytes target;
  std::int64_t sourceRelative = 0, targetRelative = 0;
  const auto relative = [&] {
    const std::uint64_t data = number();
    return (data & 1 ? -1 : 1) * static_cast<std::int64_t>(data >> 1);
  };
  while (at < actionsEnd) {
    const std::uint64_t data = number();
    const std::uint64_t length = (data >> 2) + 1;
    switch (data & 3) {
      case 0:  // SourceRead
        for (std::uint64_t k = 0; k < length; ++k) {
          if (target.size() >= source.size()) throw PatchRefused("BPS: source read past end");
          target.push_back(source[target.size()]);
        }
        break;
      case 1:  // TargetRead
        for (std::uint64_t k = 0; k < length; ++k) {
          if (at >= actionsEnd) throw PatchRefused("BPS: target read cut short");
          target.push_back(patch[at++]);
        }
        break;
      case 2:  // SourceCopy
        sourceRelative += relative();
        for (std::uint64_t k = 0; k < length; ++k) target.push_back(source.at(sourceRelative++));
        break;
      case 3:  // TargetCopy
        targetRelative += relative();
        for (std::uint64_t k = 0; k < length; ++k) target.push_back(target.at(targetRelative++));
        break;
    }
  }
  if (target.size() != targetSize) throw PatchRefused("BPS: target size differs");
  if (crcAt(actionsEnd + 4) != crc32Bitwise(target.data(), target.size()))
    throw PatchRefused("BPS: target CRC differs");
  return target;
}

}  // namespace tindre::testing
