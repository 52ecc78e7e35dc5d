#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tindre::platform {

// A small file read whole, or why not: the host's words ("No such file or directory") or the
// kind of thing the name leads to.
struct WholeFile {
  std::optional<std::string> text;
  std::string whyNot;
};

// Reads the regular file at path (UTF-8), or standard input for "-", refusing at once what is no
// regular file (a folder, a device, a FIFO: opening never waits for a writer) and anything longer
// than `limit` bytes without reading past it.
WholeFile readWholeFile(const std::string& path, std::size_t limit);

}  // namespace tindre::platform
