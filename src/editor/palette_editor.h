#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/keyboard.h"
#include "console/line_entry.h"
#include "console/text_screen.h"
#include "files/file_channel.h"
#include "palette/palette_table.h"
#include "runtime/call_site.h"

namespace tindre {

// The program: one fixed script from the title to the closing line.
class PaletteEditor {
 public:
  // Prompt k replaces byte k of the record; prompt 0's spacing differs from the others'.
  static constexpr std::array<std::string_view, 8> valuePrompts{
      "Please type in the number in decimal -( color 1 part1)",
      "Please type in the number in decimal- (color1 part2)",
      "Please type in the number in decimal- (color2 part1)",
      "Please type in the number in decimal- (color2 part2)",
      "Please type in the number in decimal- (shiny1 part1)",
      "Please type in the number in decimal- (shiny1 part2)",
      "Please type in the number in decimal- (shiny2 part1)",
      "Please type in the number in decimal- (shiny2 part2)",
  };

  // The table reads and writes the record over the channel the script opens.
  PaletteEditor(TextScreen& screen, Keyboard& keyboard, LineEntry& entry, FileChannel& channels,
                PaletteTable& table);

  // Runs the script to its closing line; the program's end follows. A run-time error, or memory
  // that ran out (error 7), leaves it with the address of the failing call marked, for the fatal
  // report; the break and the end of a redirected input leave it as they came.
  void run();

 private:
  void runScript();
  std::int16_t readCreatureNumber();
  void showRecord(std::int16_t creature);
  void replaceByte(std::int16_t creature, int byteIndex);
  void showPrompt(int byteIndex);
  std::string shownText(std::string_view byteText);
  void waitForKey();

  TextScreen& screen_;
  Keyboard& keyboard_;
  LineEntry& entry_;
  FileChannel& channels_;
  PaletteTable& table_;
  FailedCallSite failed_;
};

}  // namespace tindre
