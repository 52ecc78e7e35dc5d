#pragma once

#include <string>
#include <string_view>

namespace tindre::platform::windows {

// Code page 437 bytes as the UTF-16 Windows speaks: codes below 128 are themselves, the others
// their glyphs.
std::wstring wideOf(std::string_view bytes);
// UTF-16 in code page 437; a character the code page lacks reads as "?", which no file name can
// hold, so a name that needs one is refused rather than taken for another.
std::string codePageOf(std::wstring_view wide);

}  // namespace tindre::platform::windows
