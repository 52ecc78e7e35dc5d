#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "palette/colour_format.h"
#include "palette/palette_record.h"

namespace tindre::picker {

using tindre::RecordBytes;
using Clock = std::chrono::steady_clock;

inline constexpr int colourCount = ColourFormat::colourCount;
inline constexpr int channelCount = 3;  // red, green, blue
inline constexpr int barCount = colourCount * channelCount;
inline constexpr int channelMaximum = 31;
inline constexpr std::array<char, channelCount> channelLetters{'R', 'G', 'B'};
// Digits typed at a bar are taken after this pause, as Enter takes them at once.
inline constexpr std::chrono::milliseconds digitPause{1000};
inline constexpr std::size_t hexDigits = 6;

// Bar b is channel b % 3 of colour b / 3: normal 1's R, G, B come first.
constexpr int colourOfBar(int bar) {
  return bar / channelCount;
}
constexpr int channelOfBar(int bar) {
  return bar % channelCount;
}

// The 16-bit value of colour c (0..3) in the bytes, and the bytes with it replaced.
std::uint16_t colourValue(const RecordBytes& bytes, int colour);
RecordBytes withColourValue(RecordBytes bytes, int colour, std::uint16_t value);
// A bar's 5-bit channel, and the bytes with it set (clamped to 0..31); bit 15 is kept.
int barValue(const RecordBytes& bytes, int bar);
RecordBytes withBarValue(const RecordBytes& bytes, int bar, int value);


// What a key asked, held until it is answered: whether to write the changes first.
enum class Leaving { Quit, NextCreature, PreviousCreature };

// The picker's whole state: plain data, changed only by the step of picker_keys.h and by what the
// session reports back (a write done, another record read).
struct PickerState {
  std::int16_t creature = 1;
  RecordBytes file{};    // as they are in the file
  RecordBytes edited{};  // as they would be written
  int focus = 0;         // the bar, 0..barCount-1
  // Digits typed at the focused bar, and when the last came; empty when none wait.
  std::string typedDigits;
  Clock::time_point digitsTypedAt{};
  // After '#': the hex digits so far.
  std::optional<std::string> hexEntry;
  std::optional<std::uint16_t> copied;
  // Which colours show their bars as hue, saturation and lightness rather than R, G and B.
  std::array<bool, colourCount> hslBars{};
  // Earlier and undone records of this creature; each change pushes the one it replaced.
  std::vector<RecordBytes> undo;
  std::vector<RecordBytes> redo;
  // Asked: write, discard or stay, before the way out or to another creature.
  std::optional<Leaving> question;
  bool helpShown = false;
  // The terminal is smaller than the picture needs: only its notice shows, and only leaving acts.
  bool screenTooSmall = false;
  // One line on what just happened (a refusal, a write); cleared by the next key.
  std::string notice;

  bool unsaved() const { return edited != file; }
};

// Whether the bar is one of hue, saturation or lightness, and the largest number it shows (31 for
// R, G and B; degrees and percent for H, S and L).
bool isHslBar(const PickerState& state, int bar);
int barMaximum(const PickerState& state, int bar);
// The number the bar shows for the edited record, and the cell (0..31) where it lies.
int shownBarNumber(const PickerState& state, int bar);
int shownBarCell(const PickerState& state, int bar);

// The state for a creature's record as read from the file: nothing changed, focus on normal 1's R.
PickerState freshState(std::int16_t creature, const RecordBytes& bytes);
// The same view kept (focus, copied colour, each colour's bars) over another creature's record.
PickerState stateForCreature(const PickerState& from, std::int16_t creature,
                             const RecordBytes& bytes);

}  // namespace tindre::picker
