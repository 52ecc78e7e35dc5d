#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tindre::text {

// Takes the UTF-8 character at the front of text off it: its code point, or nothing for a byte
// that starts no well-formed character (a stray continuation, a lead that only an overlong or
// out-of-range character uses, a sequence cut short), which is then taken alone. Host names and
// command-line arguments are UTF-8 by convention, never by guarantee.
std::optional<char32_t> takeUtf8Character(std::string_view& text);
// Appends the character in UTF-8, the encoding of the terminal and of host file names.
void appendUtf8(std::string& out, char32_t character);

}  // namespace tindre::text
