#pragma once

#include <array>
#include <string>

namespace tindre {

// The 8 bytes of one creature's palettes in file order, each as a one-character text: normal
// colour 1 (parts 1 and 2), normal colour 2, shiny colour 1, shiny colour 2.
struct PaletteRecord {
  std::array<std::string, 8> bytes;
};

}  // namespace tindre
