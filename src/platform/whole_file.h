#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tindre::platform {

// A small file read whole, or why not: the host's words ("No such file or directory") or the
// kind of thing the name leads to. The failures a caller words or acts on itself are told apart:
// a file that is too long has no words here, since only the caller knows what it was to be.
struct WholeFile {
  enum class Failure { None, Missing, Folder, TooLong, Other };
  std::optional<std::string> text;
  std::string whyNot;  // empty for TooLong
  Failure failure = Failure::None;
};

// Reads the regular file at path (UTF-8), or standard input for "-", refusing at once what is no
// regular file (a folder, a device, a FIFO: opening never waits for a writer) and anything longer
// than `limit` bytes without reading past it. Missing is a name that leads to nothing.
WholeFile readWholeFile(const std::string& path, std::size_t limit);

}  // namespace tindre::platform
