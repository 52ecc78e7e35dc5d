#include "files/name_shaping.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "runtime/run_time_error.h"

namespace tindre {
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

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// The full name and, beside it, the same name in the user's letter case.
class FullNameBuilder {
 public:
  void store(char shaped, char typed) {
    if (full_.size() == NameShaping::maxFullLength) RunTimeError::raise(error::BadFileName);
    full_ += shaped;
    typed_ += typed;
  }
  void store(char c) { store(c, c); }
  void storeAsIs(std::string_view text) {
    for (char c : text) store(c);
  }
  bool endsWithSeparator() const { return !full_.empty() && isSeparator(full_.back()); }

  // Removes the component before the trailing separator; at the root there is none.
  void dropLastComponent() {
    constexpr std::size_t rootLength = 3;  // "C:\"
    if (full_.size() <= rootLength) RunTimeError::raise(error::BadFileName);
    std::size_t end = full_.size() - 1;
    while (end > rootLength && !isSeparator(full_[end - 1])) --end;
    full_.resize(end);
    typed_.resize(end);
    fromDirectory_ = std::min(fromDirectory_, end);
  }
  void markDirectoryEnd() { fromDirectory_ = full_.size(); }

  platform::FileName take() && { return {std::move(full_), std::move(typed_), fromDirectory_, {}}; }

 private:
  std::string full_;
  std::string typed_;
  std::size_t fromDirectory_ = 0;
};

// Copies one component that is not a dot component; returns whether it holds a wildcard.
bool copyComponent(std::string_view component, FullNameBuilder& out) {
  bool wildcard = false;
  bool inExtension = false;
  std::size_t base = 0;
  std::size_t extension = 0;
  std::size_t extensionLimit = 0;
  for (char c : component) {
    if (refusedCharacters[static_cast<std::uint8_t>(c)]) RunTimeError::raise(error::BadFileName);
    if (c == '*' || c == '?') wildcard = true;
    if (c == '.') {
      if (inExtension) RunTimeError::raise(error::BadFileName);
      inExtension = true;
      extensionLimit = typedExtensionLength;
      out.store('.');
      continue;
    }
    if (!inExtension) {
      if (base < baseNameLength) {
        out.store(platform::upperCaseLetter(c), c);
        ++base;
        continue;
      }
      inExtension = true;
      extensionLimit = insertedExtensionLength;
      out.store('.');
    }
    if (extension < extensionLimit) {
      out.store(platform::upperCaseLetter(c), c);
      ++extension;
    }
  }
  return wildcard;
}

}  // namespace

ShapedName NameShaping::shape(std::string_view name, char currentDrive,
                              const DirectoryOf& currentDirectory) {
  FullNameBuilder out;
  std::string_view rest = name;
  char drive = currentDrive;
  if (name.size() >= 2 && name[1] == ':') {
    drive = platform::upperCaseLetter(
        name[0]);  // no other check: an unknown drive fails when it is used
    out.store(drive, name[0]);
    rest.remove_prefix(2);
  } else {
    out.store(drive);
  }
  out.store(':');
  out.markDirectoryEnd();

  if (rest.empty() || !isSeparator(rest.front())) {
    const std::optional<std::string> directory = currentDirectory(drive);
    if (!directory) RunTimeError::raise(error::DeviceUnavailable);
    out.store('\\');
    out.storeAsIs(*directory);
    if (!out.endsWithSeparator()) out.store('\\');
    out.markDirectoryEnd();
  } else {
    out.store(rest.front());
    rest.remove_prefix(1);
  }

  // Each pass takes one component and the separator after it, if any.
  bool wildcard = false;
  for (;;) {
    const std::size_t end = std::min(rest.find_first_of("\\/"), rest.size());
    const std::string_view component = rest.substr(0, end);
    bool dotComponent = false;
    if (!component.empty() && component.front() == '.') {
      if (component == "..") {
        out.dropLastComponent();
      } else if (component != ".") {
        RunTimeError::raise(error::BadFileName);
      }
      dotComponent = true;  // it leaves the full name ending in the separator before it
    } else {
      wildcard = copyComponent(component, out);
    }
    if (end == rest.size()) break;
    if (!dotComponent) out.store(rest[end]);
    wildcard = false;
    rest.remove_prefix(end + 1);
  }
  return {std::move(out).take(), wildcard};
}

}  // namespace tindre
