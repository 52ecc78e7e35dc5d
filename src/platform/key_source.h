#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace tindre::platform {

// A key as a PC keyboard delivers it: a character code, and the key's scan code.
struct Key {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// The character code a key may come with that is taken from the queue and yields nothing.
inline constexpr std::uint8_t ignoredCharacter = 253;

// The PC keyboard's scan codes by key: for the keys that deliver character code 0, the code that
// comes instead of a character (Alt with a letter gives the letter key's own scan code); for Esc,
// Backspace, Tab and Enter, the scan code beside their character.
namespace scan {
// clang-format off
inline constexpr std::uint8_t
    Esc = 1, Ctrl2 = 3, Backspace = 14, Tab = 15, ShiftTab = 15, Enter = 28,
    AltQ = 16, AltW = 17, AltE = 18, AltR = 19, AltT = 20, AltY = 21, AltU = 22, AltI = 23,
    AltO = 24, AltP = 25,
    AltA = 30, AltS = 31, AltD = 32, AltF = 33, AltG = 34, AltH = 35, AltJ = 36, AltK = 37,
    AltL = 38,
    AltZ = 44, AltX = 45, AltC = 46, AltV = 47, AltB = 48, AltN = 49, AltM = 50,
    F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68,
    Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
    Ins = 82, Del = 83,
    ShiftF1 = 84, ShiftF2 = 85, ShiftF3 = 86, ShiftF4 = 87, ShiftF5 = 88, ShiftF6 = 89,
    ShiftF7 = 90, ShiftF8 = 91, ShiftF9 = 92, ShiftF10 = 93,
    CtrlF1 = 94, CtrlF2 = 95, CtrlF3 = 96, CtrlF4 = 97, CtrlF5 = 98, CtrlF6 = 99, CtrlF7 = 100,
    CtrlF8 = 101, CtrlF9 = 102, CtrlF10 = 103,
    AltF1 = 104, AltF2 = 105, AltF3 = 106, AltF4 = 107, AltF5 = 108, AltF6 = 109, AltF7 = 110,
    AltF8 = 111, AltF9 = 112, AltF10 = 113,
    CtrlPrtSc = 114, CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118,
    CtrlHome = 119,
    Alt1 = 120, Alt2 = 121, Alt3 = 122, Alt4 = 123, Alt5 = 124, Alt6 = 125, Alt7 = 126,
    Alt8 = 127, Alt9 = 128, Alt0 = 129, AltMinus = 130, AltEquals = 131, CtrlPgUp = 132,
    F11 = 133, F12 = 134, ShiftF11 = 135, ShiftF12 = 136, CtrlF11 = 137, CtrlF12 = 138,
    AltF11 = 139, AltF12 = 140, AltTab = 165,
    // No PC key gives these: a line end inside a paste (keys::PastedLineEnd) and a typed
    // character that code page 437 lacks (keys::Unrepresentable).
    PastedLineEnd = 254, Unrepresentable = 255;
// clang-format on
}  // namespace scan

// The character codes of the control keys (Ctrl with a letter or a sign, and the keys that send
// a control code of their own).
namespace control {
// clang-format off
inline constexpr std::uint8_t
    CtrlB = 2, CtrlC = 3, CtrlE = 5, CtrlF = 6, CtrlG = 7, Backspace = 8, Tab = 9, LineFeed = 10,
    CtrlK = 11, CtrlL = 12, Enter = 13, CtrlN = 14, CtrlR = 18, CtrlT = 20, CtrlU = 21, Esc = 27,
    CtrlBackslash = 28, CtrlRightBracket = 29, CtrlCaret = 30, CtrlUnderscore = 31;
// clang-format on
}  // namespace control

// Whole keys as the keyboard delivers them.
namespace keys {
constexpr Key extended(std::uint8_t scanCode) {
  return {0, scanCode};
}
inline constexpr Key Enter{control::Enter, scan::Enter}, Esc{control::Esc, scan::Esc},
    Backspace{control::Backspace, scan::Backspace}, Tab{control::Tab, scan::Tab};
// Ctrl+Break: the pair with neither a character nor a scan code.
inline constexpr Key CtrlBreak{0, 0};
// A character typed on the terminal that code page 437 has no code for. It is a key (a key wait
// takes it), but no character: the line editor refuses it with the beep rather than dropping it,
// so the line never holds a name that differs from what the user typed.
inline constexpr Key Unrepresentable = extended(scan::Unrepresentable);
// The first line end of a bracketed paste, which stands for them all: a paste decides nothing, so
// it never ends a line or takes a key wait, and a paste of several lines cannot write several
// bytes. The line editor beeps at it; a key wait does not take it.
inline constexpr Key PastedLineEnd = extended(scan::PastedLineEnd);
}  // namespace keys

// A key with what its PC pair cannot say: whether Shift was held (Shift+Left is Left on the PC).
// Shift is known only where the terminal reports it; a typed capital letter is just its code.
struct KeyStroke {
  Key key;
  bool shift = false;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// A mouse report, once a view has asked the terminal for them (SGR mode 1006). Rows and columns
// are 1-based; button 0 is the left one.
struct PointerReport {
  enum class Action : std::uint8_t { Press, Release, Drag, WheelUp, WheelDown };
  Action action = Action::Press;
  int button = 0;
  int row = 1;
  int column = 1;
  friend bool operator==(const PointerReport&, const PointerReport&) = default;
};

// The start or the end of a bracketed paste, around the pasted characters' keys: a view that
// takes a paste whole reads them; the editor's key reads pass over them, as a paste there is its
// characters typed.
struct PasteEdge {
  bool begins = true;
  friend bool operator==(const PasteEdge&, const PasteEdge&) = default;
};

// What a full-screen view beside the editor reads; the editor reads keys alone.
using KeyInput = std::variant<KeyStroke, PointerReport, PasteEdge>;

// The queue of keys the user types on the console.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, or nothing when none is waiting; never blocks.
  virtual std::optional<Key> takeKey() = 0;
  // Blocks in the kernel (never spins) until takeKey may have a key to give.
  virtual void waitForKey() = 0;
  // Drops every key typed ahead.
  virtual void discardTypedAhead() = 0;

  // The next key with Shift, or mouse report; never blocks. A source that knows no more than the
  // pair gives the pair.
  virtual std::optional<KeyInput> takeInput() {
    if (const std::optional<Key> key = takeKey()) return KeyStroke{*key};
    return std::nullopt;
  }
  // As waitForKey, but returns after `limit` at the latest. A source that cannot time out waits
  // for the key (a fake's queue, which never waits).
  virtual void waitForKeyAtMost(std::chrono::milliseconds /*limit*/) { waitForKey(); }

  // What a source whose terminal went away (a hang-up) calls from any of the three: it leaves by
  // an exception, to the program's one end. Set before the first key is asked for.
  void setHangUpHandler(std::function<void()> handler) { hangUp_ = std::move(handler); }

 protected:
  [[noreturn]] void hangUp() const {
    if (hangUp_) hangUp_();
    std::terminate();  // no handler, or one that came back: nothing can go on without keys
  }

 private:
  std::function<void()> hangUp_;
};

}  // namespace tindre::platform
