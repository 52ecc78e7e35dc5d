// Keys from a terminal in raw mode: poll, read, and the pure decoder over what was read.
#include "platform/posix/terminal_key_source.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/descriptor_writes.h"
#include "platform/posix/emergency_restore.h"
#include "platform/posix/portable_calls.h"
#include "platform/vt/start_queries.h"

namespace tindre::platform::posix {
namespace {

// One read takes what a burst of typing or a paste chunk brings; the decoder's queue never
// holds more than one read's keys, since takeKey reads only when it is empty.
constexpr std::size_t readSize = 256;
// discardTypedAhead drains at most this many reads: bytes that keep coming are typed after it.
constexpr int maxDrainReads = 64;
constexpr short deadEvents = POLLHUP | POLLERR | POLLNVAL;
constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t carriageReturn = 13;

// What poll says about one descriptor right now.
short readiness(int fd) {
  pollfd p{fd, POLLIN, 0};
  return waitForDescriptors(&p, 1, 0) > 0 ? p.revents : 0;
}

}  // namespace

TerminalKeySource::TerminalKeySource(int inputFd, int wakeFd, std::function<void()> onWake,
                                     std::chrono::milliseconds escapeTime)
    : inputFd_(inputFd), wakeFd_(wakeFd), onWake_(std::move(onWake)), decoder_(escapeTime) {}

std::optional<platform::Key> TerminalKeySource::takeKey() {
  fillDecoder();
  return decoder_.next();
}

std::optional<platform::KeyInput> TerminalKeySource::takeInput() {
  fillDecoder();
  return decoder_.nextInput();
}

void TerminalKeySource::fillDecoder() {
  if (decoder_.hasKey()) return;
  look();
}

void TerminalKeySource::look() {
  // Given back by a stop, the terminal's input is the shell's until the program is in the
  // foreground again; a read would only stop it once more. Nothing waits for us there.
  const short events = terminalHandedBack() ? 0 : readiness(inputFd_);
  if (events & POLLIN)
    readOnce();
  else if (events & deadEvents)
    hangUp();
  else
    noteQuietUntil(std::chrono::steady_clock::now());
}

void TerminalKeySource::waitForKey() {
  waitUntil(std::nullopt);
}

void TerminalKeySource::waitForKeyAtMost(std::chrono::milliseconds limit) {
  waitUntil(std::chrono::steady_clock::now() + limit);
}

void TerminalKeySource::waitUntil(std::optional<std::chrono::steady_clock::time_point> until) {
  for (;;) {
    if (decoder_.hasKey()) return;
    // Bytes that came while the caller was busy (a slow redraw) were never quiet: read them
    // before the clock may settle anything.
    look();
    tellStartAnswers();
    if (decoder_.hasKey()) return;
    // A partial sequence bounds the wait: when it runs out the partial is resolved.
    std::optional<std::chrono::milliseconds> deadline = decoder_.pendingDeadline();
    if (until) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
      if (left <= std::chrono::milliseconds::zero()) return;
      deadline = deadline ? std::min(*deadline, left) : left;
    }
    const int timeout = deadline ? static_cast<int>(deadline->count()) : -1;
    // -1 is skipped: while a stop has given the terminal back, only the continue's wake counts.
    const int inputFd = terminalHandedBack() ? -1 : inputFd_;
    std::array<pollfd, 2> fds{{{inputFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}}};
    if (waitForDescriptors(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      hangUp();  // the terminal cannot be waited on at all
    }
    // The input was seen empty just before the poll, and the poll ends as soon as bytes come:
    // until now nothing was waiting.
    noteQuietUntil(std::chrono::steady_clock::now());
    if (fds[1].revents & POLLIN)
      wake();
    else if (fds[1].revents & deadEvents)
      wakeFd_ = -1;  // the pipe's writer is gone; it would only wake us for nothing
    if (fds[0].revents & POLLIN)
      readOnce();
    else if (fds[0].revents & deadEvents)
      hangUp();
  }
}

bool TerminalKeySource::sendStartQueries(int outputFd, std::chrono::milliseconds bound,
                                         vt::StartQuestions asked) {
  asked.keyboardProtocol = true;
  const std::string queries = vt::startQueryBytes(asked);
  if (asked.pictureEntries) decoder_.expectPaletteAnswers();
  if (writeAll(outputFd, queries) != queries.size()) return false;
  answersDue_ = std::chrono::steady_clock::now() + bound;
  return true;
}

void TerminalKeySource::awaitStartAnswers() {
  while (answersDue_ && !startAnswered()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        *answersDue_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd input{inputFd_, POLLIN, 0};
    const int ready = waitForDescriptors(&input, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;  // a resize, say: the answer may still come
    // A terminal that went away answers nothing; the key wait after this one finds the hang-up.
    if (ready <= 0 || (input.revents & deadEvents)) break;
    noteQuietUntil(std::chrono::steady_clock::now());
    readOnce();
  }
  answersDue_.reset();  // waited once; what comes later is still read with the keys
  tellStartAnswers();
}

// Told from the waits only, where the caller's picture stands whole.
void TerminalKeySource::tellStartAnswers() {
  if (startAnswered() && !std::exchange(startAnswersTold_, true) && onStartAnswers_)
    onStartAnswers_();
}

void TerminalKeySource::discardTypedAhead() {
  decoder_.clear();
  cookedBytes_ = 0;
  if (terminalHandedBack()) return;  // what waits there now is the shell's
  ::tcflush(inputFd_, TCIFLUSH);
  // tcflush leaves what arrives while it runs; read that away too.
  std::array<std::uint8_t, readSize> sink;
  for (int i = 0; i < maxDrainReads; ++i) {
    const short events = readiness(inputFd_);
    if (!(events & POLLIN)) {
      if (events & deadEvents) hangUp();
      return;
    }
    const ssize_t n = ::read(inputFd_, sink.data(), sink.size());
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) hangUp();
  }
}

void TerminalKeySource::readOnce() {
  std::array<std::uint8_t, readSize> buffer;
  // Typed while a stop had given the terminal back: the first bytes of the queue.
  if (const std::size_t typedAway = takeTypedWhileAway(); typedAway > 0) cookedBytes_ = typedAway;
  const ssize_t n = ::read(inputFd_, buffer.data(), buffer.size());
  if (n > 0) {
    // The quiet before these bytes decides what they mean (Esc or Alt, a paste cut or going on):
    // only the time the input was seen empty counts, not the time they sat unread.
    decoder_.timeout(quietSeen());
    for (const std::uint8_t byte : std::span(buffer).first(static_cast<std::size_t>(n))) {
      const bool cooked = cookedBytes_ > 0;
      if (cooked) --cookedBytes_;
      decoder_.add(cooked && byte == lineFeed ? carriageReturn : byte);
      // What was typed while away stands apart from what comes after it: no Alt, no CR LF across.
      if (cooked && cookedBytes_ == 0) decoder_.timeout(decoder_.escapeTime());
    }
    lastByte_ = std::chrono::steady_clock::now();
    return;
  }
  // End of input or EIO: the terminal has hung up. EAGAIN only if someone else made it
  // non-blocking; EINTR is a signal that came first.
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) hangUp();
}

void TerminalKeySource::wake() {
  if (onWake_) {
    onWake_();
    return;
  }
  std::array<std::uint8_t, 64> sink;
  if (::read(wakeFd_, sink.data(), sink.size()) == 0) wakeFd_ = -1;
}

void TerminalKeySource::noteQuietUntil(std::chrono::steady_clock::time_point when) {
  emptySeen_ = std::max(emptySeen_, when);
  decoder_.timeout(quietSeen());
}

std::chrono::milliseconds TerminalKeySource::quietSeen() const {
  if (emptySeen_ <= lastByte_) return std::chrono::milliseconds::zero();
  return std::chrono::duration_cast<std::chrono::milliseconds>(emptySeen_ - lastByte_);
}

}  // namespace tindre::platform::posix
