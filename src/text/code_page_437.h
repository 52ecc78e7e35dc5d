#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The 8-bit font of the display: each code 0..255 is its code page 437 glyph. Control codes show
// as their graphic glyphs; 0 and 255 are blank.
namespace tindre::text {

// The Unicode character that shows code's glyph (0 and 255 give a blank, U+0020 and U+00A0).
char32_t glyphOf(std::uint8_t code);
// The code whose glyph is the character, or nothing when the font has none. Printable ASCII maps
// to itself; the graphic glyphs of the control codes map back to those codes.
std::optional<std::uint8_t> codeOfGlyph(char32_t character);
// Codes as host text: each code below 0x80 as itself, each above as its glyph in UTF-8.
std::string utf8OfCodes(std::string_view codes);
// Host text (UTF-8) as codes to show: each character as its code; unshown for a character the font
// lacks, a control character (it would act, not show) and a byte that starts no character.
std::string codesOfUtf8(std::string_view utf8, char unshown);

}  // namespace tindre::text
