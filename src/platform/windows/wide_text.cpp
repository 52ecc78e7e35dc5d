/*
 * Converts text between UTF-16 and two byte encodings. The code page 437 pair goes unit by unit
 * through a glyph table and puts "?" where no code fits. The UTF-8 pair calls Windows twice, to
 * measure and then to fill a string of that size, and gives nothing when measuring fails.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <cstdint>

#include "text/code_page_437.h"

namespace tindre::platform::windows {

std::wstring wideOf(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // A signed char would make codes from 0x80 up negative, and they would pass the test below as
    // plain ASCII.
    const auto code = static_cast<std::uint8_t>(c);
    out.push_back(code < 0x80 ? static_cast<wchar_t>(code)
                              : static_cast<wchar_t>(text::glyphOf(code)));
  }
  return out;
}

std::string codePageOf(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (const auto code = text::codeOfGlyph(static_cast<char32_t>(c))) {
      out.push_back(static_cast<char>(*code));
    } else {
      out.push_back('?');
    }
  }
  return out;
}

std::optional<std::string> utf8Of(std::wstring_view wide) {
  // Windows fails a conversion of length 0, which would read as invalid text.
  if (wide.empty()) return std::string();
  const int length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                          nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                      out.data(), length, nullptr, nullptr);
  return out;
}

std::optional<std::wstring> wideOfUtf8(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      out.data(), length);
  return out;
}

}  // namespace tindre::platform::windows
