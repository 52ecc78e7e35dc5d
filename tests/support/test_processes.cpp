// Marked test processes, found through /proc.
#include "support/test_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string_view>
#include <thread>

namespace tindre::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* markName = "TINDRE_TEST_PROCESS";

// The mark names the build by its list of scratch folders, and the test process by its id.
std::string markValue() {
  return std::to_string(::getpid()) + " " + TINDRE_SCRATCH_REGISTRY;
}

}  // namespace

std::string readProcFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

namespace {

// The state letter and the session of a process from /proc/<pid>/stat ('\0' when gone).
struct Status {
  char state = '\0';
  pid_t session = -1;
};
Status statusOf(pid_t pid) {
  const std::string stat = readProcFile("/proc/" + std::to_string(pid) + "/stat");
  const auto afterName = stat.rfind(") ");
  if (afterName == std::string::npos) return {};
  // After the name: state, parent, process group, session.
  std::istringstream fields(stat.substr(afterName + 2));
  Status status;
  pid_t parent = 0, group = 0;
  fields >> status.state >> parent >> group >> status.session;
  return status;
}

bool alive(pid_t pid) {
  const char state = statusOf(pid).state;
  return state != '\0' && state != 'Z' && state != 'X';
}

// Read with readdir, which throws nothing: processes come and go while the list is read, and the
// callers include destructors.
template <typename Keep>
std::vector<pid_t> processesWhere(Keep keep) {
  std::vector<pid_t> found;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return found;
  while (const dirent* entry = ::readdir(processes)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || pid <= 0) continue;
    const auto process = static_cast<pid_t>(pid);
    if (process != ::getpid() && keep(process) && alive(process)) found.push_back(process);
  }
  ::closedir(processes);
  return found;
}

}  // namespace

void markChildProcesses() {
  ::setenv(markName, markValue().c_str(), 1);
}

std::string processMark() {
  return std::string(markName) + "=" + markValue();
}

std::vector<pid_t> markedProcesses() {
  const std::string mark = processMark();
  return processesWhere([&](pid_t pid) {
    const std::string environment = readProcFile("/proc/" + std::to_string(pid) + "/environ");
    for (std::string_view rest = environment; !rest.empty();) {
      const auto end = rest.find('\0');
      if (rest.substr(0, end) == mark) return true;
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    return false;
  });
}

bool waitUntilNoMarkedProcess(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!markedProcesses().empty()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<pid_t> sessionMembers(pid_t session) {
  return processesWhere([session](pid_t pid) { return statusOf(pid).session == session; });
}

int endSession(pid_t session) {
  // Members may start more members while they are killed: round after round until none is left.
  for (std::vector<pid_t> members; !(members = sessionMembers(session)).empty();) {
    for (const pid_t member : members) ::kill(member, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int status = -1;
  if (::waitpid(session, &status, 0) != session) return -1;
  return status;
}

}  // namespace tindre::testing
