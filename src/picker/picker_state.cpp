// The picker's record arithmetic: colours and bars over the eight bytes.
#include "picker/picker_state.h"

#include <algorithm>

#include "picker/picker_hsl.h"

namespace tindre::picker {
namespace {

// Five bits a channel, red lowest: shifts 0, 5 and 10. 0x7CD3 is red 19, green 6, blue 31.
constexpr int channelShift(int channel) {
  return 5 * channel;
}
constexpr std::uint16_t channelMask = 0x1F;

}  // namespace

std::uint16_t colourValue(const RecordBytes& bytes, int colour) {
  return ColourFormat::valueOf(bytes[2 * colour], bytes[2 * colour + 1]);
}

// Works on its own copy of the record and stores the low byte first: 0x7CD3 as colour 1 puts 0xD3
// in byte 2 and 0x7C in byte 3.
RecordBytes withColourValue(RecordBytes bytes, int colour, std::uint16_t value) {
  bytes[2 * colour] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[2 * colour + 1] = static_cast<std::uint8_t>(value >> 8);
  return bytes;
}

int barValue(const RecordBytes& bytes, int bar) {
  return (colourValue(bytes, colourOfBar(bar)) >> channelShift(channelOfBar(bar))) & channelMask;
}

// Takes a red, green or blue value even where the bars are switched to HSL. Out of range is
// clamped, and the other bits stay: green 40 on 0x7CD3 becomes 31, clearing to 0x7C13 and then
// giving 0x7FF3.
RecordBytes withBarValue(const RecordBytes& bytes, int bar, int value) {
  const int shift = channelShift(channelOfBar(bar));
  const auto channel = static_cast<std::uint16_t>(std::clamp(value, 0, channelMaximum));
  const std::uint16_t old = colourValue(bytes, colourOfBar(bar));
  const auto changed =
      static_cast<std::uint16_t>((old & ~(channelMask << shift)) | (channel << shift));
  return withColourValue(bytes, colourOfBar(bar), changed);
}

// The switch is kept per colour, so a colour's three bars change together.
bool isHslBar(const PickerState& state, int bar) {
  return state.hslBars[static_cast<std::size_t>(colourOfBar(bar))];
}

int barMaximum(const PickerState& state, int bar) {
  if (!isHslBar(state, bar)) return channelMaximum;
  return hslMaximum[static_cast<std::size_t>(channelOfBar(bar))];
}

int shownBarNumber(const PickerState& state, int bar) {
  if (!isHslBar(state, bar)) return barValue(state.edited, bar);
  // The cast needs HslPart to number its parts in the order of the bars, from 0.
  return hslNumber(colourValue(state.edited, colourOfBar(bar)),
                   static_cast<HslPart>(channelOfBar(bar)));
}

// An RGB value is its own cell; an HSL number has its own scale, so its cell is worked out
// separately.
int shownBarCell(const PickerState& state, int bar) {
  if (!isHslBar(state, bar)) return barValue(state.edited, bar);
  return hslCell(colourValue(state.edited, colourOfBar(bar)),
                 static_cast<HslPart>(channelOfBar(bar)));
}

PickerState freshState(std::int16_t creature, const RecordBytes& bytes) {
  PickerState state;
  state.creature = creature;
  state.file = state.edited = bytes;
  return state;
}

// The focus, the copied colour and the bars' switches go along, so a colour copied from one
// creature can be pasted onto another.
PickerState stateForCreature(const PickerState& from, std::int16_t creature,
                             const RecordBytes& bytes) {
  PickerState state = freshState(creature, bytes);
  state.focus = from.focus;
  state.copied = from.copied;
  state.hslBars = from.hslBars;
  return state;
}

}  // namespace tindre::picker
