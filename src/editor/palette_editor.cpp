// The editor's script, step by step from the title to the closing line.
#include "editor/palette_editor.h"

#include <new>

#include "palette/palette_table.h"
#include "runtime/value_conversions.h"

namespace tindre {
namespace {

constexpr std::int16_t titleColour = 9;
constexpr std::int16_t shinyColour = 8;
constexpr std::int16_t promptColour = 3;

}  // namespace

PaletteEditor::PaletteEditor(TextScreen& screen, Keyboard& keyboard, LineEntry& entry,
                             FileChannel& channels, PaletteTable& table)
    : screen_(screen), keyboard_(keyboard), entry_(entry), channels_(channels), table_(table) {}

void PaletteEditor::run() {
  failed_.clear();  // a place kept by an earlier run names no call of this one
  try {
    runScript();
  } catch (RunTimeError& failure) {
    if (const auto address = failed_.address()) failure.markAddress(*address);
    throw;
  } catch (const std::bad_alloc&) {
    RunTimeError outOfMemory(error::OutOfMemory);
    if (const auto address = failed_.address()) outOfMemory.markAddress(*address);
    throw outOfMemory;
  }
}

// Each call that can raise stands behind failed_.at(), which names it in the fatal report.
void PaletteEditor::runScript() {
  failed_.at(), screen_.setMode(TextScreen::gridMode);
  screen_.printLine("Tindari Pallete Editor");
  screen_.printLine("by Jx-vorlund");
  const std::string fileName = (failed_.at(), entry_.readText("file name?:"));
  failed_.at(), channels_.open(fileName, PaletteTable::imageChannel, FileChannel::noRecordLength,
                               FileChannel::byteAddressedMode);
  const std::int16_t creature = readCreatureNumber();
  showRecord(creature);
  waitForKey();
  screen_.setColour(promptColour);
  for (int byteIndex = 0; byteIndex < 8; ++byteIndex) replaceByte(creature, byteIndex);
  screen_.clear();
  screen_.locate(5, 5);
  screen_.setColour(titleColour);
  screen_.printLine("you have used tindrel gold v2.10");
}

std::int16_t PaletteEditor::readCreatureNumber() {
  for (;;) {
    const std::int16_t creature = (failed_.at(), entry_.readInteger("tind:"));
    if (creature >= 1) return creature;
    screen_.printLine("sory no go");
  }
}

void PaletteEditor::showRecord(std::int16_t creature) {
  // Read whole before anything is shown: the screen shows the file as it was before the
  // writes, and the table's observers have the record before the screen does.
  const PaletteRecord record = (failed_.at(), table_.readRecord(creature));
  screen_.clear();
  screen_.locate(3, 1);
  screen_.setColour(titleColour);
  screen_.printLine("normal");
  for (int k = 0; k < 4; ++k) {
    screen_.locate(4, static_cast<std::int16_t>(1 + 3 * k));
    screen_.printLine(shownText(record.bytes[k]));
  }
  screen_.locate(5, 1);
  screen_.setColour(shinyColour);
  screen_.printLine("shiny");
  for (int k = 4; k < 8; ++k) {
    screen_.locate(6, static_cast<std::int16_t>(1 + 3 * (k - 4)));
    screen_.printLine(shownText(record.bytes[k]));
  }
}

void PaletteEditor::replaceByte(std::int16_t creature, int byteIndex) {
  showPrompt(byteIndex);
  const float value = (failed_.at(), entry_.readSingle(""));
  screen_.printLine("");
  const std::int16_t code = (failed_.at(), ValueConversions::roundToInteger(value));
  const std::string byteText = (failed_.at(), ValueConversions::charFromCode(code));
  failed_.at(), table_.writeByte(creature, byteIndex, byteText);
  screen_.printLine("done.");
  waitForKey();
}

std::string PaletteEditor::shownText(std::string_view byteText) {
  // Its code in hexadecimal, widened with zeros.
  const auto code = (failed_.at(), ValueConversions::codeOfFirstChar(byteText));
  return (failed_.at(), ValueConversions::hexText(static_cast<std::uint16_t>(code)));
}

// The table's observers learn which byte the prompt asks for before it shows.
void PaletteEditor::showPrompt(int byteIndex) {
  table_.promptFor(byteIndex);
  screen_.printLine(valuePrompts[byteIndex]);
}

void PaletteEditor::waitForKey() {
  // One key taken per wait; between empty polls the process sleeps in the kernel.
  while (compareTexts(keyboard_.pollKey(), "") == 0) keyboard_.awaitInput();
}

}  // namespace tindre
