// The early stops of the script, thrown to the program's one end.
#include "runtime/program_stop.h"

namespace tindre {

void ProgramStop::raiseBreak() {
  throw ProgramStop(Reason::Break);
}

void ProgramStop::raiseEndOfInput() {
  throw ProgramStop(Reason::EndOfInput);
}

void ProgramStop::raiseHangUp() {
  throw ProgramStop(Reason::HangUp);
}

const char* ProgramStop::what() const noexcept {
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

}  // namespace tindre
