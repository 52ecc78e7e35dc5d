#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The 8-bit font of the display: each code 0..255 is its code page 437 glyph. Control codes show
// as their graphic glyphs; 0 and 255 are blank.
namespace tindre::platform::vt {

// The Unicode character that shows code's glyph (0 and 255 give a blank, U+0020 and U+00A0).
char32_t glyphOf(std::uint8_t code);
// The code whose glyph is the character, or nothing when the font has none. Printable ASCII maps
// to itself; the graphic glyphs of the control codes map back to those codes.
std::optional<std::uint8_t> codeOfGlyph(char32_t character);
// Appends the character in UTF-8, the encoding of the terminal and of host file names.
void appendUtf8(std::string& out, char32_t character);

}  // namespace tindre::platform::vt
