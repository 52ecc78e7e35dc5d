#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tindre {

// The record's 8 bytes as codes, in file order.
using RecordBytes = std::array<std::uint8_t, 8>;

// The 8 bytes of one creature's palettes in file order, each as a one-character text: normal
// colour 1 (parts 1 and 2), normal colour 2, shiny colour 1, shiny colour 2.
struct PaletteRecord {
  std::array<std::string, 8> bytes;
};

}  // namespace tindre
