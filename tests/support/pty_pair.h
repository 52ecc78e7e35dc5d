#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace tindre::testing {

// A pseudo-terminal for code in this process that writes to a terminal descriptor (a display
// under test): hand it slaveFd(); a reader thread drains the master end, so a large write never
// blocks, and take() gives what arrived. The slave is raw, so bytes arrive exactly as written.
class PtyPair {
 public:
  explicit PtyPair(int rows = 30, int columns = 80);
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int slaveFd() const { return slave_; }
  int masterFd() const { return master_; }
  // Sets the window size the slave reports (TIOCSWINSZ).
  void resize(int rows, int columns);

  // Waits until `total` bytes have arrived since the pair was made; false on timeout.
  bool waitForTotal(std::size_t total,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The bytes that arrived since the last take.
  std::string take();

 private:
  void readLoop();

  int master_ = -1;
  int slave_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string received_;
  std::size_t total_ = 0;
  std::thread reader_;
};

}  // namespace tindre::testing
