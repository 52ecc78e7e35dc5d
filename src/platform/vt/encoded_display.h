#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cell_display.h"
#include "platform/display.h"
#include "platform/picture_display.h"
#include "platform/side_panel.h"
#include "platform/vt/key_decoder.h"
#include "platform/vt/picture_encoding.h"
#include "platform/vt/screen_encoder.h"
#include "platform/vt/start_queries.h"

namespace tindre::platform::vt {

// What every display that draws through the screen encoder shares: the drawing calls go into the
// encoder's copy of the picture. A platform's display adds what calls the system: entering the
// grid (its size, its modes), each flush's write, and the way back.
//
// A picture goes over the cells in the way of drawing the terminal was found to have (kitty
// graphics, sixel, iTerm2's inline images) or as half-block cells of its own.
//
// A view beside the editor draws on it as a CellDisplay instead: a picture as large as the
// terminal, which follows the terminal's size (enterPicture in place of enterGrid).
class EncodedDisplay : public Display,
                       public SidePanel,
                       public CellDisplay,
                       public PictureDisplay {
 public:
  void setPalette(const Palette& colours) override { encoder_.setPalette(colours); }
  void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) override {
    encoder_.drawGlyph(row, column, code, colour);
  }
  void showCursor(int row, int column, CursorShape shape) override {
    encoder_.showCursor(row, column, shape);
  }
  void hideCursor() override { encoder_.hideCursor(); }
  void scrollBand() override { encoder_.scrollBand(); }
  void blankRows(int first, int last) override { encoder_.blankRows(first, last); }
  void bell() override { encoder_.bell(); }
  void showPanel(const PanelPicture& picture) override {
    panel_ = picture;
    sendPanel();
  }

  ColourReach colourReach() const override;
  Size pictureSize() const override {
    return {encoder_.gridSize().rows, encoder_.gridSize().columns};
  }
  void drawCell(int row, int column, std::uint8_t code, Rgb foreground, Rgb background) override {
    encoder_.drawCell(row, column, code, foreground, background);
  }
  bool copyToClipboard(std::string_view text) override { return encoder_.copyToClipboard(text); }

  bool showsPictures() const override { return pictureKind_ != PictureKind::None; }
  PictureRoom roomIn(const PictureBox& box) const override;
  void showPicture(const PictureBox& box, const IndexedPicture& picture) override;
  void hidePicture() override;
  // The way of drawing pictures, decided at start; it may be learnt after the first screen, and a
  // picture already shown is drawn again the new way.
  void usePictures(PictureKind kind);
  PictureKind pictureKind() const { return pictureKind_; }
  // Where a picture drawn as cells takes its colours from entries of the terminal's palette
  // (decidePictureEntries): their colours before, put back on every way out. A change of colour
  // is then the entry's alone. Nothing draws the cells in their own colours.
  void usePaletteEntries(const std::optional<PictureEntries>& entries);
  // The cell's pixels as the terminal answered them (vt::cellPixelsQuery): what a picture is
  // fitted to while the window's size tells none, after a resize too (a cell's pixels change with
  // the font, not the window). Whether a picture already shown was drawn again at the new size.
  bool useAnsweredCellPixels(CellPixels pixels);
  // What the start's answers tell of what was asked (the cell's pixels, the way of drawing, the
  // palette entries), taken however late they come; told again, they change nothing. Whether
  // the picture's room changed (the view lays its looks out for it again, as after a resize),
  // and whether anything changed that the next flush sends.
  struct AnswersTaken {
    bool roomChanged = false;
    bool changed = false;
  };
  AnswersTaken takeStartAnswers(const KeyDecoder::Replies& told, const StartQuestions& asked,
                                const EnvironmentLookup& environment);

  bool tooSmall() const { return encoder_.tooSmall(); }
  // What gives the terminal back; also what the emergency handlers write.
  std::string_view resetSequence() const { return encoder_.resetSequence(); }
  // The notice shown while the terminal is smaller than the grid.
  static std::string tooSmallNotice() { return ScreenEncoder::tooSmallNotice(); }

 protected:
  explicit EncodedDisplay(DisplayColours colours, TerminalTraits traits = {})
      : encoder_(colours, {}, traits) {
    if (colours.depth == ColourDepth::None) pictureKind_ = PictureKind::None;
  }

  // The grid as large as the terminal (its size as learnt, 0 when unknown): a view's picture.
  void fitGridTo(ScreenEncoder::TerminalSize size);

  // The terminal's cell in pixels, where the window's size tells it (0 where it does not): it wins
  // over an answered one.
  void learnCellPixels(CellPixels pixels);

  ScreenEncoder encoder_;
  bool followsTerminal_ = false;  // entered as a picture, not as the editor's grid

 private:
  // The cell's pixels from what the window and the terminal told; whether a picture shown was
  // drawn again.
  bool takeCellPixels();
  void drawPictureAsCells();
  void drawPictureAsPixels();
  // Beside the editor's grid a picture drawn as cells is part of the panel's picture.
  bool besideGrid(const PictureBox& box) const {
    return !followsTerminal_ && box.column > encoder_.gridSize().columns;
  }
  void sendPanel();
  // The picture to draw as cells: in stand-ins for palette entries where they are used.
  IndexedPicture cellsPicture();

  // The picture shown, as given, for a drawing again in another way or at another size.
  struct ShownPicture {
    PictureBox box;
    IndexedPicture picture;
  };
  PictureKind pictureKind_ = PictureKind::Cells;
  std::optional<PictureEntries> paletteEntries_;
  CellPixels cellPixels_ = smallestCell;
  bool cellPixelsTold_ = false;  // by the terminal, not assumed
  CellPixels windowCell_{};      // as the window's size tells it, 0 where it does not
  CellPixels answeredCell_{};    // as the terminal answered, 0 before an answer
  std::optional<ShownPicture> picture_;
  std::optional<ShownPicture> drawnAsPixels_;  // what the terminal's overlay now shows
  // Each kitty piece as last sent whole, and its drawing: a change of its colours goes as a second
  // image of the pixels that differ from it, laid over it, until that is no smaller than the piece
  // itself.
  struct KittyBase {
    IndexedPicture picture;
    KittyPlacement placement;
    std::string drawing;
  };
  std::vector<KittyBase> kittyBases_;
  PanelPicture panel_{};                       // as shown, without the picture
};

}  // namespace tindre::platform::vt
