#pragma once

#include <exception>

namespace tindre {

// The ways the script stops early without an error of its own: the break, the end of a
// redirected standard input at a key wait, and the terminal going away under it (a hang-up).
// Thrown up through the script to the program's one end, which runs the end sequence that fits.
class ProgramStop : public std::exception {
 public:
  enum class Reason { Break, EndOfInput, HangUp };

  // The break: from line entry's break key, and from any wait the break key must be able to end.
  [[noreturn]] static void raiseBreak() { throw ProgramStop(Reason::Break); }
  // The end of a redirected standard input where a key was awaited: the program's normal end.
  [[noreturn]] static void raiseEndOfInput() { throw ProgramStop(Reason::EndOfInput); }
  // The terminal the keys came from is gone: no key can come, nor can anything be shown.
  [[noreturn]] static void raiseHangUp() { throw ProgramStop(Reason::HangUp); }

  Reason reason() const noexcept { return reason_; }
  const char* what() const noexcept override {
    switch (reason_) {
      case Reason::Break:
        return "tindre break";
      case Reason::EndOfInput:
        return "tindre end of input";
      case Reason::HangUp:
        break;
    }
    return "tindre hang-up";
  }

 private:
  explicit ProgramStop(Reason reason) noexcept : reason_(reason) {}

  Reason reason_;
};

}  // namespace tindre
