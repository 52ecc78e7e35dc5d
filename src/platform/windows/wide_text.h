#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tindre::platform::windows {

// Code page 437 bytes as the UTF-16 Windows speaks: codes below 128 are themselves, the others
// their glyphs.
std::wstring wideOf(std::string_view bytes);
// UTF-16 in code page 437; a character the code page lacks reads as "?", which no file name can
// hold, so a name that needs one is refused rather than taken for another.
std::string codePageOf(std::wstring_view wide);

// UTF-16 as UTF-8 and back, losing nothing: host names, host paths and the command line's
// arguments. Nothing for UTF-16 with a lone surrogate, or bytes that are not UTF-8.
std::optional<std::string> utf8Of(std::wstring_view wide);
std::optional<std::wstring> wideOfUtf8(std::string_view utf8);

}  // namespace tindre::platform::windows
