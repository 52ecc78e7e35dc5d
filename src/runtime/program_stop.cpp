// The early stops of the script, thrown to the program's one end.
#include "runtime/program_stop.h"

namespace tindre {

void ProgramStop::raiseBreak() {
  throw ProgramStop(Reason::Break);
}

void ProgramStop::raiseEndOfInput() {
  throw ProgramStop(Reason::EndOfInput);
}

const char* ProgramStop::what() const noexcept {
  return reason_ == Reason::Break ? "tindre break" : "tindre end of input";
}

}  // namespace tindre
