#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/vterm_screen.h"

namespace tindre::testing {

struct PtyOptions {
  // The child's working directory; empty keeps the test's own.
  std::filesystem::path workingDirectory;
  // Variables set (or replaced) in the child's environment; the rest is the test's own, except
  // that the terminal is named as what reads the output is: a 24-bit xterm-like terminal
  // (TERM=xterm-256color, COLORTERM=truecolor), and the variables by which other terminals name
  // themselves, and NO_COLOR, are set empty. An empty value counts as unset for all of them.
  std::vector<std::pair<std::string, std::string>> environment;
  // Variables the child does not get from the test's own environment nor by default (those that
  // `environment` names it still gets): NO87's echo would come before every screen a test expects.
  std::vector<std::string> removed{"NO87"};
  int rows = 30;
  int columns = 80;
  // A descriptor the child gets as its standard input in place of the terminal (a pipe that the
  // test feeds: a script typing while the user watches); -1 keeps the terminal.
  int standardInput = -1;
  // Answer the kitty keyboard protocol's query (ESC [ ? u) as a terminal that has the protocol
  // does, ahead of the screen's own answers (libvterm has no such protocol).
  bool answersKeyboardProtocol = false;
  // The terminal's answers to queries are held back until releaseAnswers: a terminal over a slow
  // link, or one that answers nothing at all.
  bool holdsAnswers = false;
  // Palette entries and their colours as a terminal that answers OSC 4 holds them (libvterm
  // answers no palette query): a query for one of them (ESC ] 4 ; N ; ?, several in one command
  // too) is answered with its text (ESC ] 4 ; N ; text ST), a setting (ESC ] 4 ; N ; text) makes
  // the text that, and OSC 104 makes it "default". Entries not given are not answered.
  std::map<int, std::string> palette;
  // The cell's pixels the window's size tells (ws_xpixel and ws_ypixel, kept on a resize); 0, as
  // several terminals leave them, tells none.
  int cellWidth = 0;
  int cellHeight = 0;
};

// A child process on a pseudo-terminal of its own (its controlling terminal, on its standard
// input, output and error), as a user at a terminal would run it. Everything it writes goes into
// an owned VtermScreen (what the user would see) and a raw transcript; the screen's answers to
// terminal queries are sent back to the child.
//
// Nothing here sleeps for a fixed time: the waits read the child's output with poll until their
// condition holds or the timeout passes. The destructor kills the child's whole session (the
// child and whatever it started there) and waits for it.
//
//   PtyProcess tool({TINDRE_BINARY});
//   ASSERT_TRUE(tool.waitForText("file name?:"));
//   tool.send("image.rom\r");
//   EXPECT_TRUE(WIFEXITED(tool.waitExit()));
class PtyProcess {
 public:
  using Predicate = std::function<bool(const VtermScreen&)>;
  static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(10);

  // Runs the program argv[0] (a path, not searched for) with its arguments.
  explicit PtyProcess(std::vector<std::string> argv, PtyOptions options = {});
  // Runs body in a forked copy of this process; the child ends with _exit(body()), so no
  // destructor or exit handler of the test runs in it.
  explicit PtyProcess(const std::function<int()>& body, PtyOptions options = {});
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Types bytes at the terminal.
  void send(std::string_view bytes);
  // The answers held back so far (holdsAnswers) go to the child now; what comes later is held
  // no more.
  void releaseAnswers();
  // Reads output until the predicate holds on the screen; false on timeout, or when the
  // terminal closed without the predicate holding.
  bool waitFor(const Predicate& predicate, std::chrono::milliseconds timeout = defaultTimeout);
  // Waits until the text stands anywhere on the screen (within one row).
  bool waitForText(std::string_view text, std::chrono::milliseconds timeout = defaultTimeout);
  // Waits for the child to end, reading its output meanwhile (all of it is on the screen
  // afterwards); the raw wait status for WIFEXITED and friends, or -1 on timeout.
  int waitExit(std::chrono::milliseconds timeout = defaultTimeout);
  // Sets the terminal's size (TIOCSWINSZ on the master; the child gets SIGWINCH) and the
  // screen's.
  void resize(int rows, int columns);
  // Hangs the terminal up, as closing a terminal window does (the child gets SIGHUP, and its
  // reads end). The screen keeps what it showed.
  void closeMaster();

  pid_t pid() const { return pid_; }
  int masterFd() const { return master_; }
  // The terminal's settings now, as the child set them (tcgetattr on the master gives the
  // slave's); they stay readable after the child has ended, until closeMaster.
  termios termiosNow() const;
  // The settings the terminal had when it was made, before the child ran.
  const termios& initialTermios() const { return initial_; }

  const VtermScreen& screen() const { return screen_; }
  // The palette entries given in the options, as the child has left them so far.
  const std::map<int, std::string>& palette() const { return palette_; }
  // Every byte the child wrote, in order.
  const std::string& transcript() const { return transcript_; }

 private:
  void open(const PtyOptions& options);
  // Reads what is there, waiting up to timeout for the first byte; false when nothing came.
  bool pump(std::chrono::milliseconds timeout);
  bool reaped() const { return status_ != -1; }
  // The answers to the kitty keyboard protocol's queries that came since the last pump.
  std::string keyboardProtocolAnswers();
  // The answers to the palette's queries that came since the last pump, its settings applied.
  std::string paletteAnswers();
  bool tryReap();

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  bool hungUp_ = false;
  termios initial_{};
  VtermScreen screen_;
  std::string transcript_;
  bool answersKeyboardProtocol_ = false;
  bool holdsAnswers_ = false;
  std::string heldAnswers_;
  std::size_t queriesScanned_ = 0;  // where the search for the next query starts
  std::map<int, std::string> palette_;
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  std::size_t paletteScanned_ = 0;  // where the search for the next OSC starts
};

// Whether two terminal settings are the same in every field a program can change.
bool sameTermios(const termios& a, const termios& b);

}  // namespace tindre::testing
