#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "palette/colour_format.h"
#include "palette/palette_table.h"
#include "platform/picture_display.h"
#include "platform/side_panel.h"

namespace tindre {

// How a swatch stands to the file: as written, what the typed line would make, or the colour as
// written because the typed line would be refused or is out of range.
enum class SwatchMark { None, Typed, Unchanged };

struct Swatch {
  RecordColour colour;
  SwatchMark mark = SwatchMark::None;
};

// The creature's picture in the colours the swatches show (the normal and the shiny look, laid
// out for the room the display gives the picture's box), and the display that draws it below
// them. No looks shows no picture.
struct PreviewPictures {
  using Looks = std::function<std::optional<platform::IndexedPicture>(
      std::int16_t creature, const RecordBytes& shown, platform::PictureRoom room)>;
  platform::PictureDisplay* display = nullptr;
  Looks looks;
};

// The record's four colours beside the grid, from the moment the record has been read: each
// written byte's colour at once, and while a value is typed, the colour the current prompt's byte
// would make if Enter were pressed now. It observes the palette table and the typed line and
// never talks to the editor's script.
class ColourPreview final : public PaletteObserver {
 public:
  static constexpr int recordBytes = 8;
  using Bytes = RecordBytes;

  // Below the swatches, in the panel's columns (the first left blank, as beside the swatches).
  static constexpr platform::PictureBox pictureBox{15, platform::panelFirstColumn + 1, 15,
                                                   platform::panelColumns - 1, {}};

  explicit ColourPreview(platform::SidePanel& panel, PreviewPictures pictures = {});

  void recordRead(const RecordRead& read) override;
  void promptFor(int byteIndex) override;
  void byteWritten(int byteIndex, std::uint8_t byte) override;
  // The line at the current value prompt as it stands.
  void lineTyped(std::string_view line);

  // The byte a line makes at a value prompt: read as line entry reads a number, rounded and
  // narrowed as the editor does; nothing when the line would be asked again or would end the
  // program.
  static std::optional<std::uint8_t> byteOfLine(std::string_view line);
  // The four swatches while `line` stands at the prompt of byte `prompt` (recordBytes once all are
  // written). An empty line has nothing typed yet: the colours stay as written.
  static std::array<Swatch, ColourFormat::colourCount> swatches(const Bytes& bytes, int prompt,
                                                                std::string_view line);
  // The record's bytes as the swatches show them: with the typed line's byte where it has one.
  static Bytes shownBytes(const Bytes& bytes, int prompt, std::string_view line);
  static platform::PanelPicture picture(const std::array<Swatch, ColourFormat::colourCount>& shown);

 private:
  void show();

  platform::SidePanel& panel_;
  PreviewPictures pictures_;
  std::optional<Bytes> bytes_;  // nothing until the record has been read whole
  std::int16_t creature_ = 0;
  int prompt_ = recordBytes;    // recordBytes while no value prompt asks
  std::string line_;
};

}  // namespace tindre
