// A child process on a pseudo-terminal, its output read through libvterm.
#include "support/pty_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_processes.h"

// Forks a child onto a pseudo-terminal and lets a test type at it, watch its screen and collect
// its exit status. Both constructors build the environment, open the terminal and fork. Reading
// happens in pump alone: it copies the child's output into the transcript and the emulated screen,
// then sends back or holds the answers to terminal queries. No thread reads in the background, so
// output moves only while a wait, a blocked send, waitExit or closeMaster pumps. Two flags steer
// the rest: hungUp_ ends reading, and a status_ other than -1 means the child was reaped.
extern char** environ;

namespace tindre::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as waiting forever. The cast cuts fractions
// off, so 0.9 ms left counts as 0, which callers treat as timed out.
int remainingMilliseconds(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

using Variables = std::vector<std::pair<std::string, std::string>>;

// What libvterm is, whatever terminal the tests themselves run in; the options' own come after.
Variables variablesOf(const PtyOptions& options) {
  Variables variables{
      {"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"NO_COLOR", ""},
      {"XTERM_VERSION", ""},      {"VTE_VERSION", ""},        {"KONSOLE_VERSION", ""},
      {"WT_SESSION", ""},         {"KITTY_WINDOW_ID", ""},    {"TERM_PROGRAM", ""}};
  // A removed variable is not set by default either (a test can start the child with no TERM at
  // all); one the options set is set all the same.
  std::erase_if(variables, [&](const auto& pair) {
    return std::find(options.removed.begin(), options.removed.end(), pair.first) !=
           options.removed.end();
  });
  for (const auto& variable : options.environment) {
    const auto same = std::find_if(variables.begin(), variables.end(),
                                   [&](const auto& pair) { return pair.first == variable.first; });
    // A name already in the list is overwritten in place, so each name stands once and the last of
    // several settings wins.
    if (same != variables.end()) {
      same->second = variable.second;
    } else {
      variables.push_back(variable);
    }
  }
  return variables;
}

// The child's environment, made before the fork (nothing after it allocates).
std::vector<std::string> environmentWith(const PtyOptions& options) {
  const Variables variables = variablesOf(options);
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // An entry without '=' makes find return npos, and the whole entry is then taken as the name.
    const std::string_view name = text.substr(0, text.find('='));
    // The inherited entry is left out when a new value follows below; otherwise the child would
    // get the name twice and might read the old value.
    const bool replaced = std::any_of(variables.begin(), variables.end(),
                                      [&](const auto& pair) { return pair.first == name; });
    const bool removed =
        std::find(options.removed.begin(), options.removed.end(), name) != options.removed.end();
    if (!replaced && !removed) result.emplace_back(text);
  }
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unchanged until execve. The closing null is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// A pidfd becomes readable when the process ends, which lets waitExit poll for the exit and the
// output together. On -1 waitExit falls back to short polls.
int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

// Field by field rather than one memcmp over the structs, whose padding bytes could differ between
// equal settings.
bool sameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The size goes in with openpty, so the child never sees a terminal without one: 80 columns of
// 10-pixel cells tell 800 pixels across. The initial settings are read before the fork, while no
// child can have changed them. Close-on-exec keeps the master out of programs started later, which
// could otherwise hold the terminal open.
void PtyProcess::open(const PtyOptions& options) {
  answersKeyboardProtocol_ = options.answersKeyboardProtocol;
  holdsAnswers_ = options.holdsAnswers;
  palette_ = options.palette;
  cellWidth_ = options.cellWidth;
  cellHeight_ = options.cellHeight;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_xpixel = static_cast<unsigned short>(options.columns * cellWidth_);
  size.ws_ypixel = static_cast<unsigned short>(options.rows * cellHeight_);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  ::tcgetattr(slave_, &initial_);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

// After the fork the parent drops its slave end, since reads on the master report the hang-up only
// once nobody holds the slave. The master is made non-blocking because pump reads until EAGAIN.
PtyProcess::PtyProcess(std::vector<std::string> argv, PtyOptions options)
    : screen_(options.rows, options.columns) {
  if (argv.empty()) throw std::invalid_argument("no program to run");
  std::vector<std::string> environment = environmentWith(options);
  std::vector<char*> argvPointers = pointers(argv);
  std::vector<char*> environmentPointers = pointers(environment);
  const std::string directory = options.workingDirectory.string();
  open(options);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(master_);
    // login_tty starts a new session and puts the terminal on descriptors 0 to 2, so a replacement
    // for standard input must come after it. Exit code 126 means that this preparation failed, 127
    // that execve did.
    if (::login_tty(slave_) != 0) ::_exit(126);
    if (options.standardInput >= 0 && ::dup2(options.standardInput, STDIN_FILENO) < 0) ::_exit(126);
    // Comes before execve, so a relative argv[0] is looked up from the new working directory.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
    ::_exit(127);
  }
  ::close(slave_);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// No program is executed here, so the variables are changed in the child's own copy of the
// environment. Since _exit flushes no stdio buffers, body must flush what it printed.
PtyProcess::PtyProcess(const std::function<int()>& body, PtyOptions options)
    : screen_(options.rows, options.columns) {
  const Variables variables = variablesOf(options);
  open(options);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(master_);
    if (::login_tty(slave_) != 0) ::_exit(126);
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0)
      ::_exit(126);
    // Removal goes first, so a name that stands both in removed and in environment ends up set.
    for (const std::string& name : options.removed) ::unsetenv(name.c_str());
    for (const auto& [name, value] : variables) ::setenv(name.c_str(), value.c_str(), 1);
    ::_exit(body());
  }
  ::close(slave_);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// The child leads a session of its own: whatever it started there (a shell's jobs) ends with it.
PtyProcess::~PtyProcess() {
  if (pid_ > 0) {
    // Called even when waitExit has already reaped the child, because its session may still hold
    // other processes; the status recorded first is kept.
    const int status = endSession(pid_);
    if (!reaped()) status_ = status;
  }
  if (master_ >= 0) ::close(master_);
}

// Writes may be partial, so the loop sends the rest. When the terminal's buffer is full it pumps,
// since a child stuck writing its own output would never get to read this input. After closeMaster
// it does nothing.
void PtyProcess::send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      pump(std::chrono::milliseconds(10));  // the child is not reading: let its output through
    } else {
      throw std::runtime_error("cannot write to the terminal");
    }
  }
}

bool PtyProcess::pump(std::chrono::milliseconds timeout) {
  if (master_ < 0 || hungUp_) return false;
  pollfd ready{master_, POLLIN, 0};
  // A hang-up also wakes poll, and the read below then finds it. The timeout covers only the wait
  // for the first bytes; after that the loop takes whatever is there without waiting.
  if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return false;
  bool any = false;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got > 0) {
      const std::string_view bytes(buffer, static_cast<std::size_t>(got));
      transcript_.append(bytes);
      screen_.feed(bytes);
      any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    hungUp_ = true;  // EIO: no process has the terminal open any more
    break;
  }
  // The answers are collected even while they are held, because collecting them also moves the
  // scan positions and applies palette settings.
  const std::string replies = keyboardProtocolAnswers() + paletteAnswers() + screen_.takeReplies();
  if (holdsAnswers_)
    heldAnswers_ += replies;
  else if (!replies.empty() && !hungUp_)
    send(replies);
  return any;
}

void PtyProcess::releaseAnswers() {
  holdsAnswers_ = false;
  // The flag is cleared and the buffer emptied before sending, because send may pump, and answers
  // made there must go out directly.
  const std::string held = std::exchange(heldAnswers_, {});
  if (!held.empty() && !hungUp_) send(held);
}

// Searches only what earlier calls have not covered, keeping the last four bytes for a query still
// arriving. With 100 bytes and no match the next search starts at 96, so a query begun at 97 is
// found once its last byte comes.
std::string PtyProcess::keyboardProtocolAnswers() {
  constexpr std::string_view query = "\x1b[?u";
  std::string answers;
  if (!answersKeyboardProtocol_) return answers;
  for (std::size_t at; (at = transcript_.find(query, queriesScanned_)) != std::string::npos;) {
    answers += "\x1b[?0u";  // no flags pushed yet
    queriesScanned_ = at + query.size();
  }
  // A query cut at the end of this read is found whole after the next.
  if (transcript_.size() > queriesScanned_ + query.size())
    queriesScanned_ = transcript_.size() - query.size();
  return answers;
}

std::string PtyProcess::paletteAnswers() {
  std::string answers;
  if (palette_.empty()) return answers;
  for (;;) {
    const std::size_t start = transcript_.find("\x1b]", paletteScanned_);
    if (start == std::string::npos) {
      // An ESC at the end of this read may begin one.
      paletteScanned_ = std::max(paletteScanned_, transcript_.empty() ? 0 : transcript_.size() - 1);
      return answers;
    }
    // A command ends at BEL or at ESC backslash. An ESC that is the last byte so far may still be
    // half of that pair, so the command waits for the next read.
    const std::size_t end = transcript_.find_first_of("\x1b\a", start + 2);
    if (end == std::string::npos || (transcript_[end] == '\x1b' && end + 1 >= transcript_.size())) {
      paletteScanned_ = start;  // found whole after the next read
      return answers;
    }
    paletteScanned_ = end + 1;
    std::vector<std::string> fields;
    std::string_view body = std::string_view(transcript_).substr(start + 2, end - start - 2);
    for (std::size_t at; (at = body.find(';')) != std::string_view::npos; body.remove_prefix(at + 1))
      fields.emplace_back(body.substr(0, at));
    // The remainder is always added, even when empty, so fields[0] exists for any command.
    fields.emplace_back(body);
    // Empty or non-digit text yields end(), which callers skip. Without the check std::stoi would
    // take "12x" as 12.
    const auto known = [this](const std::string& number) {
      const auto digits = number.find_first_not_of("0123456789");
      if (number.empty() || digits != std::string::npos) return palette_.end();
      return palette_.find(std::stoi(number));
    };
    if (fields[0] == "4") {
      // Number and value pairs are handled in order, so "4;1;red;1;?" sets entry 1 and then
      // answers red. A last number without a value is ignored.
      for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
        const auto entry = known(fields[i]);
        if (entry == palette_.end()) continue;
        if (fields[i + 1] == "?")
          answers += "\x1b]4;" + fields[i] + ";" + entry->second + "\x1b\\";
        else
          entry->second = fields[i + 1];
      }
    } else if (fields[0] == "104") {
      if (fields.size() == 1)
        for (auto& entry : palette_) entry.second = "default";
      for (std::size_t i = 1; i < fields.size(); ++i)
        if (const auto entry = known(fields[i]); entry != palette_.end()) entry->second = "default";
    }
  }
}

bool PtyProcess::waitFor(const Predicate& predicate, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before the deadline and the hang-up, so a zero timeout still checks the present
    // screen and the child's last output still counts.
    if (predicate(screen_)) return true;
    const int left = remainingMilliseconds(deadline);
    if (left == 0 || hungUp_ || master_ < 0) return false;
    pump(std::chrono::milliseconds(left));
  }
}

bool PtyProcess::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return waitFor([&](const VtermScreen& screen) { return screen.contains(text); }, timeout);
}

bool PtyProcess::tryReap() {
  if (reaped()) return true;
  int status = 0;
  // Both 0 (still running) and -1 (an error) count as not reaped. Once it succeeds the pid may be
  // reused, hence the early return above.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  status_ = status;
  return true;
}

int PtyProcess::waitExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const int exitFd = openPidFd(pid_);
  while (!tryReap()) {
    const int left = remainingMilliseconds(deadline);
    if (left == 0) break;
    // poll skips negative descriptors. A hung-up master is left out because it would report at
    // once every time and turn the wait into a busy loop.
    pollfd fds[2] = {{exitFd, POLLIN, 0}, {hungUp_ ? -1 : master_, POLLIN, 0}};
    // Without a pidfd, look at the child again every few milliseconds.
    const int wait = exitFd >= 0 ? left : std::min(left, 5);
    if (::poll(fds, 2, wait) > 0 && fds[1].revents != 0) pump(std::chrono::milliseconds(0));
  }
  if (exitFd >= 0) ::close(exitFd);
  if (!reaped()) return -1;
  // Output written just before the exit may still be in the terminal, so it is read until nothing
  // more comes.
  while (pump(std::chrono::milliseconds(0))) {
  }
  // This is the raw status, not the exit code: on Linux exit(3) gives 768, which WEXITSTATUS turns
  // back into 3.
  return status_;
}

// Kernel and screen must get the same size, or output laid out for one width would be drawn at
// another.
void PtyProcess::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_xpixel = static_cast<unsigned short>(columns * cellWidth_);
  size.ws_ypixel = static_cast<unsigned short>(rows * cellHeight_);
  ::ioctl(master_, TIOCSWINSZ, &size);
  screen_.resize(rows, columns);
}

void PtyProcess::closeMaster() {
  if (master_ < 0) return;
  // Output still waiting would be lost with the descriptor, so it is read first.
  while (pump(std::chrono::milliseconds(0))) {
  }
  ::close(master_);
  // With -1 later sends and pumps do nothing, and the destructor does not close the descriptor
  // again.
  master_ = -1;
}

termios PtyProcess::termiosNow() const {
  // Zeroed first because the result of tcgetattr is not checked; after closeMaster the call fails.
  termios settings{};
  ::tcgetattr(master_, &settings);
  return settings;
}

}  // namespace tindre::testing
