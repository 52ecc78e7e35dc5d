// A test's own folder of real files: made with mkdtemp where the test's needs hold, removed with
// everything in it when the test ends, whatever the test left in it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tindre::testing {

// What a test needs of the place its folder lies in. A test states these rather than relying on
// the machine: TMPDIR may be long, or private to root (as `mktemp -d` and root's home are).
struct ScratchNeeds {
  // The full path is at most this long, so that the tool's full names built on it (at most 129
  // characters, "C:" and the separators included) still leave room for the names a test types.
  std::size_t longestPath = 64;
  // When the tests run as root and can leave it, uid 65534 can enter the folder: a test hands
  // files to that user so that their permissions bind.
  bool enterableByNobody = true;
};

// The folder is made in TMPDIR when that place meets the needs, else in /tmp; each is noted in a
// list in the build folder, so that a sweep after the run finds what a crashed test left.
class ScratchFolder {
 public:
  explicit ScratchFolder(const ScratchNeeds& needs = {});
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // False when no place met the needs; whyNot() then says what was tried.
  bool made() const { return !path_.empty(); }
  const std::string& whyNot() const { return whyNot_; }
  // The folder's canonical path, mode 0755.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string whyNot_;
  pid_t owner_ = 0;  // a forked child that exits normally must not remove its parent's folder
};

// Empty when a child of this process can run as uid 65534 inside `place`, or need not (the tests
// do not run as root: their own user's permissions bind); else why not.
std::optional<std::string> whyNobodyCannotWorkIn(const std::filesystem::path& place);

// Empty when this process may write files of `bytes` bytes, after lifting a file-size limit
// (ulimit -f) to its hard ceiling where that is enough; else why not. A test of large positions
// states this need instead of dying of SIGXFSZ.
std::optional<std::string> whyFilesCannotGrowTo(std::uintmax_t bytes);

// Leaves root for uid 65534 in a child about to exec or to test a permission; false when that
// failed. The supplementary groups go first: root's groups could still grant what a mode denies.
// Async-signal-safe, so a child forked from a threaded test may call it.
bool leaveRoot();

// A copy of the program in a folder of its own that uid 65534 can reach, made once per process,
// when the tests run as root; the program itself otherwise. The build folder may lie where that
// user cannot enter (a clone under root's home or under `mktemp -d`).
std::filesystem::path reachableCopyOf(const std::filesystem::path& program);

}  // namespace tindre::testing
