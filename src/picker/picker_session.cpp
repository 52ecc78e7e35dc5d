// The picker's loop over the display, the keys and the record store.
#include "picker/picker_session.h"

#include <utility>

#include "palette/palette_table.h"
#include "picker/picker_edits.h"
#include "picker/picker_entry.h"

namespace tindre::picker {
namespace {

using Action = platform::PointerReport::Action;

constexpr std::string_view firstCreature = "creature 1 is the first";
constexpr std::size_t longestPaste = 64;

}  // namespace

// The display, keys and store are held by reference and the picture display by pointer, so they
// must outlive the session.
PickerSession::PickerSession(platform::CellDisplay& display, platform::KeySource& keys,
                             RecordStore& store, ViewContext context, PickerPictures pictures)
    : display_(display),
      keys_(keys),
      store_(store),
      context_(std::move(context)),
      pictures_(std::move(pictures)) {}

// Each pass waits, turns what came into one input, steps the state, carries out the request and
// draws. The drawing comes after the request, so notices from a write or a refused move show at
// once.
void PickerSession::run(PickerState start) {
  state_ = std::move(start);
  // Set before the first drawing, which takes the offset from context_.
  context_.recordOffset = store_.offsetOf(state_.creature);
  redraw();
  for (;;) {
    waitForInput();
    const std::optional<platform::KeyInput> taken = keys_.takeInput();
    std::optional<PickerInput> input;
    // A key already there wins over a deadline that has passed; the pause counts only when nothing
    // was taken.
    if (taken)
      input = inputOf(*taken);
    else if (const auto due = deadline(state_); due && Clock::now() >= *due)
      input = Pause{};
    // A wait that ended early, or an event with no meaning here, changes nothing and is not drawn.
    if (!input) continue;
    // state_ is moved from until the next line puts the new state back, so nothing may read it in
    // between.
    Step done = step(std::move(state_), *input, Clock::now());
    state_ = std::move(done.state);
    const bool goesOn = carryOut(done.request);
    draw();
    if (!goesOn) return;
  }
}

void PickerSession::redraw() {
  const platform::CellDisplay::Size size = display_.pictureSize();
  // A picture box is laid out only when both the display and the looks exist. currentLooks() and
  // draw() rely on this: they call the looks, or use the display, once layout_.picture is set.
  layout_ = layoutFor(size.rows, size.columns, pictures_.display && pictures_.looks);
  state_.screenTooSmall = layout_.tooSmall;
  draw();
}

void PickerSession::waitForInput() {
  if (const auto due = deadline(state_)) {
    // Rounded up: 0.4 ms left waits 1 ms, where rounding down would give 0 and spin the loop until
    // the deadline. A deadline already past skips the wait, and run() makes the Pause.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
    if (left > std::chrono::milliseconds::zero()) keys_.waitForKeyAtMost(left);
  } else {
    keys_.waitForKey();
  }
}

std::optional<PickerInput> PickerSession::inputOf(const platform::KeyInput& input) {
  if (const auto* stroke = std::get_if<platform::KeyStroke>(&input))
    return KeyPress{stroke->key, stroke->shift};
  if (const auto* edge = std::get_if<platform::PasteEdge>(&input)) {
    if (edge->begins) return takePaste();
    // takePaste() takes the end that belongs to a paste, so an end seen here has no beginning and
    // is dropped.
    return std::nullopt;
  }
  const auto& pointer = std::get<platform::PointerReport>(input);
  if (pointer.action == Action::WheelUp || pointer.action == Action::WheelDown) {
    const std::optional<int> bar = barOnRow(layout_, pointer.row, pointer.column);
    const int delta = pointer.action == Action::WheelUp ? 1 : -1;
    // Off the bars, the wheel moves the focused bar.
    return BarWheel{bar.value_or(state_.focus), delta};
  }
  // The left button pressed or dragged along a bar sets it.
  if (pointer.button != 0 || pointer.action == Action::Release) return std::nullopt;
  // Narrower than the wheel's reach: a click on a bar's mark, letter or number sets nothing.
  if (const std::optional<BarCell> cell = barCellAt(layout_, pointer.row, pointer.column))
    return BarClick{cell->bar, cell->value};
  return std::nullopt;
}

// Returns only at the paste's end; nothing is drawn and no deadline is looked at meanwhile. Keys
// past the kept length are still taken from the source, or they would run as commands afterwards.
Paste PickerSession::takePaste() {
  Paste paste;
  for (;;) {
    const std::optional<platform::KeyInput> input = keys_.takeInput();
    if (!input) {
      keys_.waitForKey();
      continue;
    }
    if (const auto* edge = std::get_if<platform::PasteEdge>(&*input)) {
      if (!edge->begins) return paste;
      continue;
    }
    const auto* stroke = std::get_if<platform::KeyStroke>(&*input);
    if (!stroke) continue;  // the pointer has no part in a paste
    // Only the start is kept: no colour is longer, and the rest cannot make it one.
    if (paste.text.size() > longestPaste) continue;
    const platform::Key key = stroke->key;
    paste.text += key == platform::keys::PastedLineEnd ? '\n' : static_cast<char>(key.character);
  }
}

// The order matters: a write comes before leaving, and its notice replaces the clipboard's. Only
// Quit makes it return false.
bool PickerSession::carryOut(const Request& request) {
  if (request.bell) display_.bell();
  if (request.clipboard) {
    state_.notice = display_.copyToClipboard(*request.clipboard)
                        ? *request.clipboard + " sent to the clipboard"
                        : *request.clipboard + ": this terminal takes no clipboard copy (OSC 52)";
  }
  if (request.write && !write()) return true;  // the failure is on the notice row; stay
  if (!request.leave) return true;
  switch (*request.leave) {
    case Leaving::Quit:
      return false;
    case Leaving::NextCreature:
      // From 32767 the sum is 32768, which the cast turns into -32768; goTo() refuses that as
      // below 1.
      goTo(static_cast<std::int16_t>(state_.creature + 1));
      break;
    case Leaving::PreviousCreature:
      // Stopped here, so that a number below 1 in goTo() can only mean the count ran past the top.
      if (state_.creature <= 1)
        state_.notice = firstCreature;
      else
        goTo(static_cast<std::int16_t>(state_.creature - 1));
      break;
  }
  return true;
}

bool PickerSession::write() {
  const WriteOutcome outcome = store_.write(state_.creature, state_.edited);
  // Done before the outcome is looked at: a failed write may have left some bytes in the file, and
  // the state must show what it holds now.
  state_ = written(std::move(state_), outcome.inFile);
  const std::string count = std::to_string(outcome.bytesWritten) + " of " +
                            std::to_string(PaletteTable::recordSize) + " bytes";
  if (outcome.failure) {
    state_.notice = "not written: " + *outcome.failure + " (" + count + " reached the file)";
    display_.bell();
    return false;
  }
  state_.notice = "written: creature " + std::to_string(state_.creature) + " (" + count + ")";
  return true;
}

void PickerSession::goTo(std::int16_t creature) {
  if (creature < 1) {
    state_.notice = "no creature after 32767";
    return;
  }
  // Read before anything changes, so a refusal leaves the present creature and its edits standing,
  // with only the notice new.
  auto record = store_.read(creature);
  if (auto* refusal = std::get_if<std::string>(&record)) {
    state_.notice = std::move(*refusal);
    return;
  }
  state_ = stateForCreature(state_, creature, std::get<RecordBytes>(record));
  // Must follow each change of creature, or the old record's offset would be drawn beside the new
  // one.
  context_.recordOffset = store_.offsetOf(creature);
}

std::optional<platform::IndexedPicture> PickerSession::currentLooks() const {
  const platform::PictureDisplay* display = pictures_.display;
  // The help takes the picture's place, so no looks are made while it is shown.
  if (!display || !display->showsPictures() || !layout_.picture || state_.helpShown)
    return std::nullopt;
  return pictures_.looks(state_.creature, state_.edited, display->roomIn(pictureBox()));
}

// Needs layout_.picture to be set; callers check it first.
platform::PictureBox PickerSession::pictureBox() const {
  const Box& box = *layout_.picture;
  return {box.row, box.column, box.height, box.width, {}};
}

// The cells go out first, then the picture over them, then the flush.
void PickerSession::draw() {
  PickerPicture picture = drawPicker(state_, layout_, context_);
  const std::optional<platform::IndexedPicture> looks = currentLooks();
  if (layout_.picture && !state_.helpShown && !pictures_.display->showsPictures())
    drawPictureNote(picture, *layout_.picture, platform::PictureDisplay::noPictureLine);
  // Every cell, every time: the display keeps what the terminal shows and sends only what
  // differs from it (the one place the cells are compared), so the cells a picture drawn as cells
  // leaves behind go once it is gone.
  for (int row = 1; row <= picture.rows(); ++row) {
    for (int column = 1; column <= picture.columns(); ++column) {
      const PickerCell& cell = picture.at(row, column);
      display_.drawCell(row, column, cell.code, cell.foreground, cell.background);
    }
  }
  // Over the cells, which would otherwise cover a picture drawn as cells.
  if (looks) {
    pictures_.display->showPicture(pictureBox(), *looks);
  } else if (pictureShown_) {
    // The display is there: pictureShown_ is only true after a drawing that had looks to show.
    pictures_.display->hidePicture();
  }
  // Remembered so that the picture is hidden once, at the first drawing without it.
  pictureShown_ = looks.has_value();
  display_.flush();
}

}  // namespace tindre::picker
