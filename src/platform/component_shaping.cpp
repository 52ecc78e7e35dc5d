// The short form of one name component, shared by the typed name and the host's stored names.
#include "platform/component_shaping.h"

#include <array>
#include <cstdint>

#include "platform/file_system.h"

namespace tindre::platform {
namespace {

constexpr std::size_t baseNameLength = 8;
constexpr std::size_t typedExtensionLength = 3;
// An extension started by a dot the shaping put in keeps the character that overflowed the base
// name as well.
constexpr std::size_t insertedExtensionLength = 4;

constexpr std::array<bool, 256> refusedCharacters = [] {
  std::array<bool, 256> refused{};
  for (int code = 0; code < 32; ++code) refused[code] = true;
  for (unsigned char c : {'"', '+', ',', ':', ';', '<', '=', '>', '[', ']', '|'}) refused[c] = true;
  return refused;
}();

}  // namespace

std::optional<ShapedComponent> shapeComponent(std::string_view component) {
  if (!component.empty() && component.front() == '.') return std::nullopt;
  ShapedComponent out;
  const auto keep = [&out](char c) {
    out.shaped += upperCaseLetter(c);
    out.typed += c;
  };
  bool inExtension = false;
  std::size_t base = 0;
  std::size_t extension = 0;
  std::size_t extensionLimit = 0;
  for (char c : component) {
    if (refusedCharacters[static_cast<std::uint8_t>(c)]) return std::nullopt;
    if (c == '*' || c == '?') out.wildcard = true;
    if (c == '.') {
      if (inExtension) return std::nullopt;
      inExtension = true;
      extensionLimit = typedExtensionLength;
      keep('.');
      continue;
    }
    if (!inExtension) {
      if (base < baseNameLength) {
        keep(c);
        ++base;
        continue;
      }
      inExtension = true;
      extensionLimit = insertedExtensionLength;
      keep('.');
    }
    if (extension < extensionLimit) {
      keep(c);
      ++extension;
    }
  }
  return out;
}

}  // namespace tindre::platform
