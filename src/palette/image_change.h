#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tindre {

// A change to an image as a patch is made of it: the source as a reader (a large image is never
// held whole), its length, and the bytes written over it, each with the byte it replaced. A write
// past the source's end lengthens the target, with zeros before it that nothing wrote.
class ImageChange {
 public:
  // Reads the source's bytes from the offset; the count read, fewer only at the source's end.
  using SourceReader = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t>)>;

  struct Run {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // one past the last
  };

  ImageChange(std::uint64_t sourceSize, SourceReader reader);

  // `before` is the source's byte there (any value past its end). A later write of the same byte
  // wins.
  void write(std::uint64_t offset, std::uint8_t before, std::uint8_t after);

  std::uint64_t sourceSize() const { return sourceSize_; }
  std::uint64_t targetSize() const;
  // Where the target differs from the source, in order, runs apart: every byte past the source's
  // end among them.
  std::vector<Run> differences() const;
  // The target's bytes from the offset, within its size.
  void readTarget(std::uint64_t offset, std::span<std::uint8_t> bytes) const;
  // Every byte of source and target once, in order, in pieces: see(source piece, target piece),
  // the source piece empty past the source's end. False when the source gave fewer bytes than
  // its length (it shrank meanwhile).
  bool stream(const std::function<void(std::span<const std::uint8_t> source,
                                       std::span<const std::uint8_t> target)>& see) const;

 private:
  struct Written {
    std::uint64_t offset;
    std::uint8_t before;
    std::uint8_t after;
  };
  // In order of offset, one for each, once settled.
  const std::vector<Written>& settled() const;
  // Applies the writes that fall in [offset, offset + bytes.size()).
  void overlay(std::uint64_t offset, std::span<std::uint8_t> bytes) const;

  std::uint64_t sourceSize_;
  SourceReader reader_;
  mutable std::vector<Written> written_;
  mutable bool sorted_ = true;
};

}  // namespace tindre
