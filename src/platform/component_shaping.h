#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tindre::platform {

// One component of a name in its short form, and the same characters in the case they came in.
struct ShapedComponent {
  std::string shaped;  // upper case: "LONGFILE.NAME"
  std::string typed;   // as given: "LongFile.Name"; always as long as `shaped`
  bool wildcard = false;
};

// Cuts one component to at most 8 characters of base name and 3 characters of extension after a
// dot in it, or 4 when the 9th character started the extension; the letters go to upper case.
// Nothing when the component cannot be a name: a refused character, a second dot, or a leading
// dot (the dot components "." and ".." are the caller's to resolve). The typed name and a stored
// host name are shaped by this one rule, so that a stored name can be matched by its short form.
std::optional<ShapedComponent> shapeComponent(std::string_view component);

}  // namespace tindre::platform
