#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "picker/picker_input.h"
#include "picker/picker_layout.h"
#include "picker/picker_state.h"
#include "picker/picker_step.h"
#include "picker/picker_view.h"
#include "platform/cell_display.h"
#include "platform/key_source.h"
#include "platform/picture_display.h"

namespace tindre::picker {

// What a write of the record came to: what the file holds afterwards (read back), how many of
// the eight bytes reached it, and why the rest did not.
struct WriteOutcome {
  RecordBytes inFile{};
  int bytesWritten = 0;
  std::optional<std::string> failure;
};

// Where the picker's records come from and go to: the image, through the palette table.
class RecordStore {
 public:
  virtual ~RecordStore() = default;
  // The creature's record, or why it cannot be edited (the text shown on the notice row).
  virtual std::variant<RecordBytes, std::string> read(std::int16_t creature) = 0;
  // Writes all eight bytes, then reads the record back.
  virtual WriteOutcome write(std::int16_t creature, const RecordBytes& bytes) = 0;
  // The record's offset from the start of the file.
  virtual std::uint32_t offsetOf(std::int16_t creature) const = 0;
};

// The creature's picture in the record's colours as they would be written (the normal and the
// shiny look, laid out for the room the display gives the picture's box), and the display that
// draws it over the picker's cells. No looks, or nothing for a creature, shows no picture.
struct PickerPictures {
  using Looks = std::function<std::optional<platform::IndexedPicture>(
      std::int16_t creature, const RecordBytes& edited, platform::PictureRoom room)>;
  platform::PictureDisplay* display = nullptr;
  Looks looks;
};

// The picker's loop: a picture, a key, a step, what the step asks, a picture. It blocks in the
// key source between keys (a deadline only while typed digits wait for their pause).
class PickerSession {
 public:
  PickerSession(platform::CellDisplay& display, platform::KeySource& keys, RecordStore& store,
                ViewContext context, PickerPictures pictures = {});

  // From the first picture to the way out (q, Esc, or the answer to the question).
  void run(PickerState start);
  // The terminal's size changed: laid out again and drawn.
  void redraw();

  const PickerState& state() const { return state_; }

 private:
  std::optional<PickerInput> inputOf(const platform::KeyInput& input);
  // The keys up to the paste's end, as one input.
  Paste takePaste();
  // Acts on what the step asked; false once the picker is to end.
  bool carryOut(const Request& request);
  bool write();
  void goTo(std::int16_t creature);
  void draw();
  // The creature's picture as it would be written, where one is to be shown now.
  std::optional<platform::IndexedPicture> currentLooks() const;
  // The layout's box for the picture, as the display takes it.
  platform::PictureBox pictureBox() const;
  void waitForInput();

  platform::CellDisplay& display_;
  platform::KeySource& keys_;
  RecordStore& store_;
  ViewContext context_;
  PickerPictures pictures_;
  bool pictureShown_ = false;
  PickerState state_;
  PickerLayout layout_;
};

}  // namespace tindre::picker
