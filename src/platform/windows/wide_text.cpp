#include "platform/windows/wide_text.h"

#include <cstdint>

#include "platform/vt/code_page_437.h"

namespace tindre::platform::windows {

std::wstring wideOf(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    out.push_back(code < 0x80 ? static_cast<wchar_t>(code)
                              : static_cast<wchar_t>(vt::glyphOf(code)));
  }
  return out;
}

std::string codePageOf(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (const auto code = vt::codeOfGlyph(static_cast<char32_t>(c))) {
      out.push_back(static_cast<char>(*code));
    } else {
      out.push_back('?');
    }
  }
  return out;
}

}  // namespace tindre::platform::windows
