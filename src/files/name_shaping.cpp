// Turns a typed file name into the full name the file system receives.
#include "files/name_shaping.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/component_shaping.h"
#include "runtime/run_time_error.h"

namespace tindre {
namespace {

using platform::isSeparator;

// The full name and, beside it, the same name in the user's letter case.
class FullNameBuilder {
 public:
  explicit FullNameBuilder(bool directoryCounts) : directoryCounts_(directoryCounts) {}

  void store(char shaped, char typed) {
    if (full_.size() - uncounted() == NameShaping::maxFullLength) {
      RunTimeError::raise(error::BadFileName);
    }
    full_ += shaped;
    typed_ += typed;
  }
  void store(char c) { store(c, c); }
  void storeAsIs(std::string_view text) {
    for (char c : text) store(c);
  }
  bool endsWithSeparator() const { return !full_.empty() && isSeparator(full_.back()); }

  // One component the user typed, as typed before its shortening.
  void spell(std::string_view component) {
    if (!component.empty()) spelled_.emplace_back(component);
  }

  // Removes the component before the trailing separator; at the root there is none.
  void dropLastComponent() {
    if (full_.size() <= rootLength) RunTimeError::raise(error::BadFileName);
    std::size_t end = full_.size() - 1;
    while (end > rootLength && !isSeparator(full_[end - 1])) --end;
    // A typed component goes with its spelling; the inserted directory's have none.
    if (end < full_.size() - 1 && end >= fromDirectory_ && !spelled_.empty()) spelled_.pop_back();
    full_.resize(end);
    typed_.resize(end);
    if (end < fromDirectory_) {
      fromDirectory_ = end;
      ++levelsUp_;
    }
  }
  void markDirectoryEnd() {
    fromDirectory_ = full_.size();
    directoryStored_ = directoryStart_.has_value();
  }
  // The inserted directory is being stored: while it is, and afterwards, it is not counted.
  void beginDirectory() { directoryStart_ = full_.size(); }

  platform::FileName take() && {
    platform::FileName name;
    name.full = std::move(full_);
    name.typed = std::move(typed_);
    name.fromDirectory = fromDirectory_;
    name.levelsUp = levelsUp_;
    name.spelled = std::move(spelled_);
    return name;
  }

 private:
  static constexpr std::size_t rootLength = 3;  // "C:\"

  std::size_t uncounted() const {
    if (directoryCounts_ || !directoryStart_) return 0;
    // What is left of the inserted directory, its closing separator included.
    const std::size_t end = directoryStored_ ? fromDirectory_ : full_.size();
    return end - *directoryStart_;
  }

  bool directoryCounts_;
  std::optional<std::size_t> directoryStart_;
  bool directoryStored_ = false;
  std::string full_;
  std::string typed_;
  std::size_t fromDirectory_ = 0;
  std::size_t levelsUp_ = 0;
  std::vector<std::string> spelled_;
};

// Copies one component that is not a dot component; returns whether it holds a wildcard.
bool copyComponent(std::string_view component, FullNameBuilder& out) {
  const std::optional<platform::ShapedComponent> shaped = platform::shapeComponent(component);
  if (!shaped) RunTimeError::raise(error::BadFileName);
  for (std::size_t i = 0; i < shaped->shaped.size(); ++i)
    out.store(shaped->shaped[i], shaped->typed[i]);
  out.spell(component);
  return shaped->wildcard;
}

}  // namespace

ShapedName NameShaping::shape(std::string_view name, char currentDrive,
                              const DirectoryOf& currentDirectory,
                              DirectoryLength directoryLength) {
  FullNameBuilder out(directoryLength == DirectoryLength::Counted);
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
    out.beginDirectory();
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
