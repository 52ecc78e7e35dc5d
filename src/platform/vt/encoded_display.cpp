// What an encoded display decides beyond forwarding: how near its colours come, a picture that
// follows the terminal's size, and how a picture is drawn over the cells.
#include "platform/vt/encoded_display.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "platform/vt/picture_kind.h"

namespace tindre::platform::vt {
namespace {

// The program's kitty images, one a piece: shown anew under the same id, each replaces itself in
// place.
constexpr unsigned kittyImageId = 7531;
// The images laid over them, one a piece: the pixels whose colours differ from the piece's.
constexpr unsigned kittyOverlayId = 7631;

// The cells' stand-in for entry `index`: a red of 1, which no colour of a record (15-bit, each
// channel a multiple of 8 with its top bits repeated) nor of the views is.
constexpr Rgb standInColour(std::size_t index) {
  return {1, 2, static_cast<std::uint8_t>(index)};
}

// The picture as cells in its box, scaled to fit the room; the cells past the box's edges left
// out.
HalfBlocks fittedHalfBlocks(const PictureBox& box, PictureRoom room,
                            const IndexedPicture& picture) {
  const PictureScale scale = fitPicture(picture.width, picture.height, room.width, room.height);
  return halfBlocksOf(scaledPicture(picture, scale), box.background);
}

bool samePixelsShown(const IndexedPicture& a, const IndexedPicture& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
    return false;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const bool clearA = a.pixels[i] == IndexedPicture::clearPixel || a.pixels[i] >= a.colours.size();
    const bool clearB = b.pixels[i] == IndexedPicture::clearPixel || b.pixels[i] >= b.colours.size();
    if (clearA != clearB) return false;
  }
  return true;
}

// The picture's columns [left, right) alone, with only the colours they use, so that a piece's
// drawing changes only with its own pixels.
IndexedPicture columnsOf(const IndexedPicture& picture, int left, int right) {
  IndexedPicture piece;
  piece.width = right - left;
  piece.height = picture.height;
  std::array<std::uint8_t, IndexedPicture::maxColours> entry{};
  entry.fill(IndexedPicture::clearPixel);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = left; x < right; ++x) {
      const std::uint8_t pixel =
          picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                         static_cast<std::size_t>(x)];
      if (pixel >= picture.colours.size() || pixel >= entry.size()) {
        piece.pixels.push_back(IndexedPicture::clearPixel);
        continue;
      }
      if (entry[pixel] == IndexedPicture::clearPixel) {
        entry[pixel] = static_cast<std::uint8_t>(piece.colours.size());
        piece.colours.push_back(picture.colours[pixel]);
      }
      piece.pixels.push_back(entry[pixel]);
    }
  }
  return piece;
}

bool clearColumn(const IndexedPicture& picture, int x) {
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t pixel =
        picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                       static_cast<std::size_t>(x)];
    if (pixel < picture.colours.size()) return false;
  }
  return true;
}

// Where the picture is cut into pieces drawn on their own: at the cell edge nearest the middle of
// its widest run of clear columns (between the two looks), so that a change of one look's colours
// sends that look alone. Nothing where no edge falls inside the picture.
std::optional<int> cutColumn(const IndexedPicture& picture, int cellWidth) {
  int bestStart = 0, bestLength = 0;
  for (int x = 0; x < picture.width;) {
    if (!clearColumn(picture, x)) {
      ++x;
      continue;
    }
    const int start = x;
    while (x < picture.width && clearColumn(picture, x)) ++x;
    if (x - start > bestLength && start > 0 && x < picture.width) {
      bestStart = start;
      bestLength = x - start;
    }
  }
  if (bestLength == 0) return std::nullopt;
  const int middle = bestStart + bestLength / 2;
  const int cut = (middle + cellWidth / 2) / cellWidth * cellWidth;
  if (cut <= 0 || cut >= picture.width) return std::nullopt;
  return cut;
}

// The picture with clear pixels added right and below, so that at the scale it fills whole cells:
// the terminal then scales it by exactly that whole number.
IndexedPicture paddedToCells(const IndexedPicture& picture, int times, CellPixels cell) {
  const auto padded = [times](int length, int cellLength) {
    const int step = cellLength / std::gcd(times, cellLength);
    return (length + step - 1) / step * step;
  };
  IndexedPicture out;
  out.colours = picture.colours;
  out.width = padded(picture.width, cell.width);
  out.height = padded(picture.height, cell.height);
  out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height),
                    IndexedPicture::clearPixel);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                 static_cast<std::size_t>(x)] =
          picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                         static_cast<std::size_t>(x)];
  return out;
}

// The pixels of `now` whose colour differs from `base`'s (the two of one size and mask), the
// others clear; nullopt where none differ.
std::optional<IndexedPicture> changedPixels(const IndexedPicture& base, const IndexedPicture& now) {
  IndexedPicture changed;
  changed.width = now.width;
  changed.height = now.height;
  changed.pixels.assign(now.pixels.size(), IndexedPicture::clearPixel);
  bool any = false;
  for (std::size_t i = 0; i < now.pixels.size(); ++i) {
    const std::uint8_t pixel = now.pixels[i], was = base.pixels[i];
    if (pixel >= now.colours.size() || was >= base.colours.size() ||
        now.colours[pixel] == base.colours[was])
      continue;
    const auto known = std::find(changed.colours.begin(), changed.colours.end(), now.colours[pixel]);
    if (known == changed.colours.end()) changed.colours.push_back(now.colours[pixel]);
    changed.pixels[i] = static_cast<std::uint8_t>(
        std::find(changed.colours.begin(), changed.colours.end(), now.colours[pixel]) -
        changed.colours.begin());
    any = true;
  }
  if (!any) return std::nullopt;
  return changed;
}

// An image laid over a piece: where it stands, in cells from the piece's top left, and its
// drawing.
struct LaidOver {
  int row = 0;
  int column = 0;
  std::string drawing;
};

// The kitty image of the changed pixels, cut to the rectangle that holds them. At its own size it
// stands at the cell its top left falls in, that far into the cell (the placement's pixel
// offsets), and ends where the changes do; or it starts on that cell's edge, which spares the
// offsets' keys where the clear pixels it adds deflate to less: the shorter is sent. Scaled by
// the terminal, it fills whole cells, from edge to edge (terminals differ in how offsets and a
// size in cells go together: kitty fits the image between the offset and the cells' far edges,
// Konsole scales it to the whole cells and then moves it by the offset).
LaidOver kittyOverlay(const IndexedPicture& changed, unsigned id, int times, CellPixels cell) {
  int left = changed.width, right = 0, top = changed.height, bottom = 0;
  for (int y = 0; y < changed.height; ++y)
    for (int x = 0; x < changed.width; ++x)
      if (changed.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(changed.width) +
                         static_cast<std::size_t>(x)] != IndexedPicture::clearPixel) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
  // The pixels sent that make whole cells at the scale.
  const int across = cell.width / std::gcd(times, cell.width);
  const int down = cell.height / std::gcd(times, cell.height);
  if (times > 1) {
    right = std::min(changed.width, (right + across - 1) / across * across);
    bottom = std::min(changed.height, (bottom + down - 1) / down * down);
  }
  const auto laidFrom = [&](int fromLeft, int fromTop) {
    IndexedPicture cut;
    cut.colours = changed.colours;
    cut.width = right - fromLeft;
    cut.height = bottom - fromTop;
    for (int y = fromTop; y < bottom; ++y)
      for (int x = fromLeft; x < right; ++x)
        cut.pixels.push_back(
            changed.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(changed.width) +
                           static_cast<std::size_t>(x)]);
    const int firstColumn = fromLeft * times / cell.width, firstRow = fromTop * times / cell.height;
    KittyPlacement placement{0, 0, 1, fromLeft * times % cell.width, fromTop * times % cell.height};
    if (times > 1) {
      placement.columns = right * times / cell.width - firstColumn;
      placement.rows = bottom * times / cell.height - firstRow;
    }
    return LaidOver{firstRow, firstColumn, kittyImage(cut, id, placement)};
  };
  LaidOver onEdges = laidFrom(left / across * across, top / down * down);
  if (times > 1 || (left % across == 0 && top % down == 0)) return onEdges;
  LaidOver exact = laidFrom(left, top);
  return exact.drawing.size() < onEdges.drawing.size() ? exact : onEdges;
}

}  // namespace

CellDisplay::ColourReach EncodedDisplay::colourReach() const {
  switch (encoder_.colours().depth) {
    case ColourDepth::TrueColour:
      return ColourReach::Exact;
    case ColourDepth::Palette256:
    case ColourDepth::Basic16:
      return ColourReach::Nearest;
    case ColourDepth::None:
      break;
  }
  return ColourReach::None;
}

PictureRoom EncodedDisplay::roomIn(const PictureBox& box) const {
  switch (pictureKind_) {
    case PictureKind::None:
      return {};
    case PictureKind::Cells:
      return {box.columns, box.rows * 2};
    case PictureKind::KittyGraphics:
    case PictureKind::Sixel:
    case PictureKind::InlineImages:
      break;
  }
  return {box.columns * cellPixels_.width, box.rows * cellPixels_.height};
}

void EncodedDisplay::fitGridTo(ScreenEncoder::TerminalSize size) {
  // A terminal that does not tell its size gets the smallest picture that has room for a view.
  constexpr GridSize unknown{24, 80};
  encoder_.drawAsPicture();
  encoder_.resizeGrid({size.rows > 0 ? size.rows : unknown.rows,
                       size.columns > 0 ? size.columns : unknown.columns});
}


void EncodedDisplay::learnCellPixels(CellPixels pixels) {
  windowCell_ = pixels;
  takeCellPixels();
}

bool EncodedDisplay::useAnsweredCellPixels(CellPixels pixels) {
  answeredCell_ = pixels;
  return takeCellPixels();
}

bool EncodedDisplay::takeCellPixels() {
  const auto told = [](CellPixels pixels) { return pixels.width > 0 && pixels.height > 0; };
  const CellPixels known = told(windowCell_)     ? windowCell_
                           : told(answeredCell_) ? answeredCell_
                                                 : smallestCell;
  const bool anyTold = told(windowCell_) || told(answeredCell_);
  if (known == cellPixels_ && anyTold == cellPixelsTold_) return false;
  cellPixels_ = known;
  cellPixelsTold_ = anyTold;
  if (!picture_ || pictureKind_ == PictureKind::Cells || pictureKind_ == PictureKind::None)
    return false;
  drawPictureAsPixels();
  return true;
}

EncodedDisplay::AnswersTaken EncodedDisplay::takeStartAnswers(
    const KeyDecoder::Replies& told, const StartQuestions& asked,
    const EnvironmentLookup& environment) {
  AnswersTaken taken;
  const ColourDepth depth = encoder_.colours().depth;
  if (asked.cellPixels && told.cellPixels && useAnsweredCellPixels(*told.cellPixels))
    taken.roomChanged = true;
  if (asked.graphics) {
    const PictureKind kind =
        decidePictureKind(depth, environment, {told.kittyGraphics, told.sixel});
    if (kind != pictureKind_) {
      usePictures(kind);
      taken.roomChanged = true;
    }
  }
  if (asked.pictureEntries) {
    // Taken once every entry is told; never given up again.
    const std::optional<PictureEntries> entries =
        decidePictureEntries(depth, environment, told.palette);
    if (entries && entries != paletteEntries_) {
      usePaletteEntries(entries);
      taken.changed = true;
    }
  }
  taken.changed = taken.changed || taken.roomChanged;
  return taken;
}

void EncodedDisplay::usePaletteEntries(const std::optional<PictureEntries>& entries) {
  if (entries == paletteEntries_) return;
  paletteEntries_ = entries;
  if (picture_ && pictureKind_ == PictureKind::Cells) drawPictureAsCells();
}

IndexedPicture EncodedDisplay::cellsPicture() {
  if (!paletteEntries_) {
    encoder_.setPaletteEntries({});
    return picture_->picture;
  }
  IndexedPicture standIns = picture_->picture;
  std::vector<ScreenEncoder::PaletteEntry> entries;
  for (std::size_t i = 0; i < standIns.colours.size() && i < IndexedPicture::maxColours; ++i) {
    entries.push_back({standInColour(i), firstPictureEntry + static_cast<int>(i),
                       standIns.colours[i], (*paletteEntries_)[i]});
    standIns.colours[i] = standInColour(i);
  }
  encoder_.setPaletteEntries(std::move(entries));
  return standIns;
}

void EncodedDisplay::usePictures(PictureKind kind) {
  if (kind == pictureKind_) return;
  if (pictureKind_ == PictureKind::Cells && picture_ && !besideGrid(picture_->box)) {
    // Its cells are blanked; the caller's cells around them stay as they are.
    const PictureBox& box = picture_->box;
    for (int row = box.row; row < box.row + box.rows; ++row)
      for (int column = box.column; column < box.column + box.columns; ++column)
        encoder_.drawCell(row, column, ' ', box.background, box.background);
  }
  if (pictureKind_ != PictureKind::Cells) {
    encoder_.setOverlay({}, {}, false);
    drawnAsPixels_.reset();
  }
  encoder_.setPaletteEntries({});
  pictureKind_ = kind;
  if (!picture_) return;
  const ShownPicture shown = *picture_;
  picture_.reset();
  if (besideGrid(shown.box)) sendPanel();
  showPicture(shown.box, shown.picture);
}

void EncodedDisplay::showPicture(const PictureBox& box, const IndexedPicture& picture) {
  // As cells it is drawn each time: the caller may have drawn its own cells over it meanwhile,
  // and the encoder sends only what changed.
  if (pictureKind_ != PictureKind::Cells && picture_ && picture_->box == box &&
      picture_->picture == picture)
    return;
  picture_ = ShownPicture{box, picture};
  switch (pictureKind_) {
    case PictureKind::None:
      return;
    case PictureKind::Cells:
      drawPictureAsCells();
      return;
    case PictureKind::KittyGraphics:
    case PictureKind::Sixel:
    case PictureKind::InlineImages:
      drawPictureAsPixels();
      return;
  }
}

void EncodedDisplay::hidePicture() {
  const bool inPanel = picture_ && besideGrid(picture_->box);
  picture_.reset();
  if (pictureKind_ == PictureKind::Cells && inPanel) sendPanel();
  if (pictureKind_ == PictureKind::Cells || pictureKind_ == PictureKind::None) return;
  encoder_.setOverlay({}, {}, false);
  drawnAsPixels_.reset();
}

void EncodedDisplay::sendPanel() {
  if (!picture_ || pictureKind_ != PictureKind::Cells || !besideGrid(picture_->box)) {
    encoder_.setPanel(panel_);
    return;
  }
  PanelPicture composed = panel_;
  const PictureBox& box = picture_->box;
  const HalfBlocks blocks = fittedHalfBlocks(box, roomIn(box), cellsPicture());
  const int firstColumn = box.column - encoder_.gridSize().columns - 1;  // 0-based in the panel
  for (int row = 0; row < std::min(blocks.rows, box.rows); ++row) {
    for (int column = 0; column < std::min(blocks.columns, box.columns); ++column) {
      const int panelRow = box.row - 1 + row, panelColumn = firstColumn + column;
      if (panelRow < 0 || panelRow >= gridRows || panelColumn < 0 || panelColumn >= panelColumns)
        continue;
      const HalfBlockCell& cell =
          blocks.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(blocks.columns) +
                       static_cast<std::size_t>(column)];
      composed[static_cast<std::size_t>(panelRow)][static_cast<std::size_t>(panelColumn)] = {
          cell.code == ' ' ? ' ' : static_cast<char>(cell.code),
          cell.foreground.value_or(box.background), cell.background.value_or(box.background)};
    }
  }
  encoder_.setPanel(composed);
}

void EncodedDisplay::drawPictureAsCells() {
  const PictureBox& box = picture_->box;
  if (besideGrid(box)) {
    sendPanel();
    return;
  }
  const HalfBlocks blocks = fittedHalfBlocks(box, roomIn(box), cellsPicture());
  const int rows = std::min(blocks.rows, box.rows);
  const int columns = std::min(blocks.columns, box.columns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const HalfBlockCell& cell =
          blocks.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(blocks.columns) +
                       static_cast<std::size_t>(column)];
      encoder_.drawCell(box.row + row, box.column + column, cell.code,
                        cell.foreground.value_or(box.background),
                        cell.background.value_or(box.background));
    }
  }
}

void EncodedDisplay::drawPictureAsPixels() {
  const PictureBox& box = picture_->box;
  const IndexedPicture& picture = picture_->picture;
  const PictureRoom room = roomIn(box);
  const PictureScale scale = fitPicture(picture.width, picture.height, room.width, room.height);
  const IndexedPicture scaled = scaledPicture(picture, scale);
  // kitty scales the image itself: it is sent at its own size, shrunk where it has to be, so the
  // bytes do not grow with the scale.
  // Only by the cell's real size: by a guessed one the terminal's scale would be no whole number.
  const bool terminalScales = pictureKind_ == PictureKind::KittyGraphics && cellPixelsTold_;
  const int times = terminalScales ? scale.times : 1;
  const IndexedPicture sent = terminalScales ? scaledPicture(picture, {1, scale.shrink}) : scaled;
  std::vector<int> edges{0};
  // Cut at a cell's edge, in the pixels sent.
  if (const std::optional<int> cut =
          cutColumn(sent, cellPixels_.width / std::gcd(times, cellPixels_.width)))
    edges.push_back(*cut);
  edges.push_back(sent.width);
  // The same opaque pixels in the same place cover the last drawing whole.
  const bool covers = drawnAsPixels_ && drawnAsPixels_->box.row == box.row &&
                      drawnAsPixels_->box.column == box.column &&
                      samePixelsShown(drawnAsPixels_->picture, scaled);
  std::vector<KittyBase> bases;
  if (covers && pictureKind_ == PictureKind::KittyGraphics && edges.size() == kittyBases_.size() + 1)
    bases = std::move(kittyBases_);
  kittyBases_.clear();
  std::vector<ScreenEncoder::OverlayPiece> pieces;
  std::string removal;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const IndexedPicture piece = columnsOf(sent, edges[i], edges[i + 1]);
    ScreenEncoder::OverlayPiece drawn{box.row, box.column + edges[i] * times / cellPixels_.width,
                                      {}};
    switch (pictureKind_) {
      case PictureKind::KittyGraphics: {
        const unsigned id = kittyImageId + static_cast<unsigned>(i);
        const unsigned overlayId = kittyOverlayId + static_cast<unsigned>(i);
        const IndexedPicture whole =
            terminalScales ? paddedToCells(piece, times, cellPixels_) : piece;
        const int columns = terminalScales ? whole.width * times / cellPixels_.width : 0;
        const int rows = terminalScales ? whole.height * times / cellPixels_.height : 0;
        const KittyPlacement placement{columns, rows};
        const auto sentWhole = [&] {
          return KittyBase{whole, placement, kittyImage(whole, id, placement)};
        };
        LaidOver over{0, 0, kittyRemoval(overlayId)};
        if (i < bases.size() && bases[i].placement == placement &&
            bases[i].picture.width == whole.width && bases[i].picture.height == whole.height) {
          if (const std::optional<IndexedPicture> changed = changedPixels(bases[i].picture, whole)) {
            // Where the cells' size is only guessed, the offsets would be guesses too: the
            // changed pixels go at the piece's own size and place.
            over = terminalScales
                       ? kittyOverlay(*changed, overlayId, times, cellPixels_)
                       : LaidOver{0, 0, kittyImage(*changed, overlayId, {0, 0, 1})};
            if (KittyBase now = sentWhole(); over.drawing.size() >= now.drawing.size()) {
              bases[i] = std::move(now);
              over = {0, 0, kittyRemoval(overlayId)};
            }
          }
        } else {
          bases.resize(i + 1);
          bases[i] = sentWhole();
        }
        drawn.drawing = bases[i].drawing;
        pieces.push_back(drawn);
        drawn.row += over.row;
        drawn.column += over.column;
        drawn.drawing = std::move(over.drawing);
        removal += kittyRemoval(id);
        removal += kittyRemoval(overlayId);
        break;
      }
      case PictureKind::Sixel:
        drawn.drawing = sixelImage(piece);
        break;
      case PictureKind::InlineImages:
        drawn.drawing = inlineImage(piece);
        break;
      case PictureKind::Cells:
      case PictureKind::None:
        return;
    }
    pieces.push_back(std::move(drawn));
  }
  kittyBases_ = std::move(bases);
  encoder_.setOverlay(std::move(pieces), std::move(removal), covers);
  drawnAsPixels_ = ShownPicture{box, scaled};
}

}  // namespace tindre::platform::vt
