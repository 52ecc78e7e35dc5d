// Scratch folders: where they may lie, who can enter them, and their removal.
#include "support/scratch_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

// The list of every folder this build's tests made, read by the sweep after a CTest run.
#ifndef TINDRE_SCRATCH_REGISTRY
#define TINDRE_SCRATCH_REGISTRY ""
#endif

namespace tindre::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

// How a child that tried to become uid 65534 and enter a folder ended.
enum class AsNobody { Entered, CouldNotLeaveRoot, CouldNotEnter, ChildFailed };

AsNobody tryAsNobody(const char* folder) {
  const pid_t child = ::fork();
  if (child < 0) return AsNobody::ChildFailed;
  if (child == 0) {
    if (!leaveRoot()) ::_exit(1);
    ::_exit(folder == nullptr || ::chdir(folder) == 0 ? 0 : 2);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return AsNobody::ChildFailed;
  switch (WEXITSTATUS(status)) {
    case 0:
      return AsNobody::Entered;
    case 1:
      return AsNobody::CouldNotLeaveRoot;
    case 2:
      return AsNobody::CouldNotEnter;
  }
  return AsNobody::ChildFailed;
}

// Asked once: whether this process, when root, can take uid 65534 at all (a user namespace
// without that uid mapped, or a missing CAP_SETUID, cannot).
bool rootCanBeLeft() {
  static const bool can = ::geteuid() != 0 || tryAsNobody(nullptr) == AsNobody::Entered;
  return can;
}

// Removes the tree without following links out of it; folders a test made unreadable or
// unwritable are opened up first, so that the removal works without root too.
void removeTree(const fs::path& top) {
  std::error_code ignored;
  if (fs::symlink_status(top, ignored).type() == fs::file_type::directory) {
    fs::permissions(top, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::directory_iterator(top, ignored)) removeTree(entry.path());
  }
  fs::remove(top, ignored);
}

// Where folders may go, in the order tried: TMPDIR (or the system's choice), then /tmp.
std::vector<fs::path> places() {
  std::vector<fs::path> result;
  std::error_code failed;
  const fs::path chosen = fs::temp_directory_path(failed);
  if (!failed) result.push_back(chosen);
  if (failed || chosen != "/tmp") result.emplace_back("/tmp");
  return result;
}

// Said once per process, so that a run's log tells why its folders are not where TMPDIR points.
void noteFallback(const std::string& why) {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "scratch folders: %s\n", why.c_str());
}

// One line per folder, in one append: runs of this build's tests at once may add to the list.
void registerFolder(const fs::path& folder) {
  if (std::string_view(TINDRE_SCRATCH_REGISTRY).empty()) return;
  const int fd = ::open(TINDRE_SCRATCH_REGISTRY, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // The maker's process id: the sweep leaves alone what a test still running (another run's) has.
  const std::string line = std::to_string(::getpid()) + " " + folder.string() + "\n";
  if (::write(fd, line.data(), line.size()) < 0) {
    // The sweep only misses this folder; the test itself still removes it.
  }
  ::close(fd);
}

}  // namespace

std::optional<std::string> whyFilesCannotGrowTo(std::uintmax_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return "the file-size limit cannot be read";
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= bytes) return std::nullopt;
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= bytes) {
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) return std::nullopt;
  }
  return "the file-size limit (ulimit -f) is below the " + std::to_string(bytes) +
         " bytes this test writes";
}

bool leaveRoot() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

std::optional<std::string> whyNobodyCannotWorkIn(const fs::path& place) {
  if (::geteuid() != 0) return std::nullopt;
  switch (tryAsNobody(place.c_str())) {
    case AsNobody::Entered:
      return std::nullopt;
    case AsNobody::CouldNotLeaveRoot:
      return "the tests run as root and cannot become uid 65534 here, so no file permission binds";
    case AsNobody::CouldNotEnter:
      return "uid 65534 cannot enter " + place.string();
    case AsNobody::ChildFailed:
      break;
  }
  return "a child process to try uid 65534 failed";
}

ScratchFolder::ScratchFolder(const ScratchNeeds& needs) : owner_(::getpid()) {
  const bool forNobody = needs.enterableByNobody && ::geteuid() == 0 && rootCanBeLeft();
  for (const fs::path& place : places()) {
    // Eight characters, so that each component of the path has a spelling of a short name.
    std::string pattern = (place / "tdXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      whyNot_ += place.string() + ": " + std::strerror(errno) + "; ";
      continue;
    }
    std::error_code failed;
    const fs::path folder = fs::canonical(pattern, failed);
    std::string refused;
    if (failed) {
      refused = "cannot resolve " + pattern;
    } else if (folder.string().size() > needs.longestPath) {
      refused = place.string() + " is too long: " + std::to_string(folder.string().size()) +
                " characters for a folder, more than the " + std::to_string(needs.longestPath) +
                " the tests' names leave room for";
    } else {
      fs::permissions(folder, fs::perms(0755), failed);
      if (forNobody) refused = whyNobodyCannotWorkIn(folder).value_or("");
    }
    if (refused.empty()) {
      path_ = folder;
      registerFolder(path_);
      if (!whyNot_.empty()) noteFallback(whyNot_ + "using " + place.string());
      return;
    }
    removeTree(pattern);
    whyNot_ += refused + "; ";
  }
}

ScratchFolder::~ScratchFolder() {
  if (made() && ::getpid() == owner_) removeTree(path_);
}

fs::path reachableCopyOf(const fs::path& program) {
  if (::geteuid() != 0) return program;
  // Destroyed at exit, so the copies go with the process.
  static std::map<fs::path, std::pair<std::unique_ptr<ScratchFolder>, fs::path>> copies;
  auto& [folder, copy] = copies[program];
  if (!folder) {
    folder = std::make_unique<ScratchFolder>(ScratchNeeds{.longestPath = 4096});
    std::error_code failed;
    if (folder->made()) {
      copy = folder->path() / program.filename();
      fs::copy_file(program, copy, failed);
      fs::permissions(copy, fs::perms(0755), failed);
    }
    if (!folder->made() || failed) {
      std::fprintf(stderr, "no copy of %s that uid 65534 can reach: %s\n", program.c_str(),
                   failed ? failed.message().c_str() : folder->whyNot().c_str());
      copy = program;
    }
  }
  return copy;
}

}  // namespace tindre::testing
