#include "editor/palette_editor.h"

#include "editor/palette_table.h"
#include "runtime/call_site.h"
#include "runtime/value_conversions.h"

namespace tindre {
namespace {

constexpr std::int16_t gridMode = 12;
constexpr std::int16_t titleColour = 9;
constexpr std::int16_t shinyColour = 8;
constexpr std::int16_t promptColour = 3;

// A byte as the editor shows it: its code in hexadecimal, widened with zeros.
std::string shownText(std::string_view byteText) {
  const auto code = atCallSite([&] { return ValueConversions::codeOfFirstChar(byteText); });
  return atCallSite([&] { return ValueConversions::hexText(static_cast<std::uint16_t>(code)); });
}

}  // namespace

PaletteEditor::PaletteEditor(TextScreen& screen, Keyboard& keyboard, LineEntry& entry,
                             FileChannel& channels, ProgramEnd& programEnd)
    : screen_(screen),
      keyboard_(keyboard),
      entry_(entry),
      channels_(channels),
      programEnd_(programEnd) {}

void PaletteEditor::run() {
  atCallSite([&] { screen_.setMode(gridMode); });
  screen_.printLine("Tindari Pallete Editor");
  screen_.printLine("by Jx-vorlund");
  const std::string fileName = atCallSite([&] { return entry_.readText("file name?:"); });
  atCallSite([&] {
    channels_.open(fileName, romChannel, FileChannel::noRecordLength,
                   FileChannel::byteAddressedMode);
  });
  const std::int16_t creature = readCreatureNumber();
  showRecord(creature);
  waitForKey();
  atCallSite([&] { screen_.setColour(promptColour); });
  for (int byteIndex = 0; byteIndex < 8; ++byteIndex) replaceByte(creature, byteIndex);
  screen_.clear();
  atCallSite([&] { screen_.locate(5, 5); });
  atCallSite([&] { screen_.setColour(titleColour); });
  screen_.printLine("you have used tindrel gold v2.10");
  programEnd_.endProgram();
}

std::int16_t PaletteEditor::readCreatureNumber() {
  for (;;) {
    const std::int16_t creature = atCallSite([&] { return entry_.readInteger("tind:"); });
    if (creature >= 1) return creature;
    screen_.printLine("sory no go");
  }
}

void PaletteEditor::showRecord(std::int16_t creature) {
  // Read whole before anything is shown: the screen shows the file as it was before the writes.
  const PaletteRecord record =
      atCallSite([&] { return PaletteTable::readRecord(channels_, romChannel, creature); });
  screen_.clear();
  atCallSite([&] { screen_.locate(3, 1); });
  atCallSite([&] { screen_.setColour(titleColour); });
  screen_.printLine("normal");
  for (int k = 0; k < 4; ++k) {
    atCallSite([&] { screen_.locate(4, static_cast<std::int16_t>(1 + 3 * k)); });
    screen_.printLine(shownText(record.bytes[k]));
  }
  atCallSite([&] { screen_.locate(5, 1); });
  atCallSite([&] { screen_.setColour(shinyColour); });
  screen_.printLine("shiny");
  for (int k = 4; k < 8; ++k) {
    atCallSite([&] { screen_.locate(6, static_cast<std::int16_t>(1 + 3 * (k - 4))); });
    screen_.printLine(shownText(record.bytes[k]));
  }
}

void PaletteEditor::replaceByte(std::int16_t creature, int byteIndex) {
  screen_.printLine(valuePrompts[byteIndex]);
  const float value = atCallSite([&] { return entry_.readSingle(""); });
  screen_.printLine("");
  const std::int16_t code = atCallSite([&] { return ValueConversions::roundToInteger(value); });
  const std::string byteText = atCallSite([&] { return ValueConversions::charFromCode(code); });
  atCallSite(
      [&] { PaletteTable::writeByte(channels_, romChannel, creature, byteIndex, byteText); });
  screen_.printLine("done.");
  waitForKey();
}

void PaletteEditor::waitForKey() {
  // One key taken per wait; between empty polls the process sleeps in the kernel.
  while (compareTexts(keyboard_.pollKey(), "") == 0) keyboard_.awaitInput();
}

}  // namespace tindre
