// The change a patch carries, kept as the bytes written, with the image read in pieces.
#include "palette/image_change.h"

#include <algorithm>

namespace tindre {
namespace {

// Small enough to keep the memory a patch takes far below any image's size.
constexpr std::size_t piece = 256 * 1024;

}  // namespace

ImageChange::ImageChange(std::uint64_t sourceSize, SourceReader reader)
    : sourceSize_(sourceSize), reader_(std::move(reader)) {}

// Offsets that strictly rise keep sorted_ true and spare the sort. An equal offset clears it as
// well as a lower one, because settled() must then merge the two: 5, 9, 9 needs settling, 5, 9, 12
// does not.
void ImageChange::write(std::uint64_t offset, std::uint8_t before, std::uint8_t after) {
  sorted_ = sorted_ && (written_.empty() || written_.back().offset < offset);
  written_.push_back({offset, before, after});
}

// Sorting waits until a reader needs it, which is why written_ and sorted_ are mutable. The
// reference returned holds only until the next write().
const std::vector<ImageChange::Written>& ImageChange::settled() const {
  if (sorted_) return written_;
  // Stable, so that of two writes of one byte the later is kept.
  std::stable_sort(written_.begin(), written_.end(),
                   [](const Written& a, const Written& b) { return a.offset < b.offset; });
  std::vector<Written> kept;
  for (const Written& w : written_) {
    if (!kept.empty() && kept.back().offset == w.offset) {
      // The first `before` stays and the last `after` wins: 4 to 7, then 4 to 4 at one offset,
      // becomes 4 to 4, which differences() leaves out.
      kept.back().after = w.after;
    } else {
      kept.push_back(w);
    }
  }
  written_ = std::move(kept);
  sorted_ = true;
  return written_;
}

std::uint64_t ImageChange::targetSize() const {
  const auto& written = settled();
  // Settled writes end with the highest offset: over a source of 100 bytes, a last write at 109
  // makes 110, one at 40 leaves 100.
  return written.empty() ? sourceSize_ : std::max(sourceSize_, written.back().offset + 1);
}

std::vector<ImageChange::Run> ImageChange::differences() const {
  std::vector<Run> runs;
  // Joins a stretch to the run it touches, so offsets 5, 6 and 9 give [5, 7) and [9, 10). This
  // relies on being called in rising order.
  const auto add = [&runs](std::uint64_t start, std::uint64_t end) {
    if (!runs.empty() && runs.back().end == start) {
      runs.back().end = end;
    } else {
      runs.push_back({start, end});
    }
  };
  for (const Written& w : settled()) {
    // Writes past the source's end need no look of their own: the single run added after the loop
    // covers them and the zeros between them.
    if (w.offset >= sourceSize_) break;
    if (w.before != w.after) add(w.offset, w.offset + 1);
  }
  // Goes through add so that it joins a change in the last source byte: source 100, byte 99
  // changed, target 110 gives one run [99, 110).
  if (targetSize() > sourceSize_) add(sourceSize_, targetSize());
  return runs;
}

void ImageChange::overlay(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
  const auto& written = settled();
  auto w = std::lower_bound(written.begin(), written.end(), offset,
                            [](const Written& a, std::uint64_t at) { return a.offset < at; });
  for (; w != written.end() && w->offset < offset + bytes.size(); ++w) {
    bytes[w->offset - offset] = w->after;
  }
}

void ImageChange::readTarget(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
  std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
  // The source is read only for what no write covers: a run of changes is mostly written bytes.
  const auto& written = settled();
  const auto inRange = [&](std::uint64_t at) {
    return std::lower_bound(written.begin(), written.end(), at,
                            [](const Written& a, std::uint64_t o) { return a.offset < o; });
  };
  // Settled offsets are unique, so as many writes as bytes means that every byte in the range is
  // written.
  const auto covered = inRange(offset + bytes.size()) - inRange(offset);
  if (offset < sourceSize_ && static_cast<std::size_t>(covered) < bytes.size()) {
    // Clipped at the source's end, the rest keeping the zeros filled in above: 10 bytes from 96 of
    // a 100-byte source read 4.
    const auto inside =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), sourceSize_ - offset));
    reader_(offset, bytes.first(inside));
  }
  // Last, so that the writes replace what the source gave.
  overlay(offset, bytes);
}

bool ImageChange::stream(const std::function<void(std::span<const std::uint8_t>,
                                                  std::span<const std::uint8_t>)>& see) const {
  std::vector<std::uint8_t> source(piece);
  std::vector<std::uint8_t> target(piece);
  const std::uint64_t size = targetSize();
  for (std::uint64_t at = 0; at < size; at += piece) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(piece, size - at));
    const auto inside =
        at < sourceSize_
            ? static_cast<std::size_t>(std::min<std::uint64_t>(length, sourceSize_ - at))
            : 0;
    const std::span<std::uint8_t> read(source.data(), inside);
    // Pieces before this one have already gone to `see` when a short read ends the pass.
    if (inside > 0 && reader_(at, read) != inside) return false;
    std::copy(read.begin(), read.end(), target.begin());
    // The buffer is reused, so without this the previous piece's bytes would show past the
    // source's end.
    std::fill(target.begin() + static_cast<std::ptrdiff_t>(inside),
              target.begin() + static_cast<std::ptrdiff_t>(length), std::uint8_t{0});
    const std::span<std::uint8_t> made(target.data(), length);
    overlay(at, made);
    // Both spans point into buffers the next piece overwrites, so `see` must not keep them.
    see(read, made);
  }
  return true;
}

}  // namespace tindre
