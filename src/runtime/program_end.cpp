// The program's ways out, all through the one end sequence.
#include "runtime/program_end.h"

#include <new>

#include "runtime/exit_status.h"
#include "runtime/message_catalogue.h"
#include "runtime/program_stop.h"
#include "runtime/start_up.h"

namespace tindre {
namespace {

std::string_view catalogueText(std::uint16_t number) {
  return *MessageCatalogue::textOf(number);
}

std::array<char, 9> addressText(CallAddress address) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::array<char, 9> text{};
  for (int i = 0; i < 4; ++i) {
    text[3 - i] = digits[(address.segment >> (4 * i)) & 0xF];
    text[8 - i] = digits[(address.offset >> (4 * i)) & 0xF];
  }
  text[4] = ':';
  return text;
}

}  // namespace

ProgramEnd::ProgramEnd(EndServices& services) : services_(services) {}

int ProgramEnd::run(const std::function<void()>& script) {
  try {
    script();
  } catch (const ProgramStop& stop) {
    if (stop.reason() == ProgramStop::Reason::Break) return breakProgram();
    if (stop.reason() == ProgramStop::Reason::HangUp) return terminalClosed();
  } catch (const RunTimeError& failure) {
    setFloatingPointEnvironment();  // whatever the failing code left of it
    return reportFatal(failure);
  } catch (const std::bad_alloc&) {
    return reportFatal(error::OutOfMemory);
  }
  return endProgram();
}

int ProgramEnd::endProgram() {
  currentError_ = 0;
  return shutDown(exitStatus::success);
}

int ProgramEnd::breakProgram() {
  unlessHungUp([this] { services_.discardTypedAhead(); });
  currentError_ = error::Break;
  services_.dropEntryCursor();
  services_.writeText(catalogueText(message::Break));
  // The break is the user's own choice, not a failure.
  return shutDown(exitStatus::success);
}

int ProgramEnd::terminalClosed() {
  // As at the end of the input, but no key can be awaited and nothing shown; it is no success
  // either: the edit was cut short.
  currentError_ = error::TerminalClosed;
  return shutDown(exitStatus::failure);
}

int ProgramEnd::reportFatal(const RunTimeError& failure) {
  return reportFatal(failure.code(), failure.address());
}

int ProgramEnd::reportFatal(std::uint16_t code, std::optional<CallAddress> address) {
  currentError_ = code;
  services_.dropEntryCursor();  // an entry's half-done state is dropped, not shown
  services_.newLine();
  services_.writeText(MessageCatalogue::messageOfError(code));
  // A start-up refusal (0x9800 up) would stand alone; none is raised on the hosts this builds for,
  // but the report keeps the rule so that a code of that range can never print an address.
  if (code < error::RequiresNewerSystem) {
    services_.writeText(catalogueText(message::In));
    services_.writeText(catalogueText(message::Module));
    services_.writeText(moduleName);
    services_.writeText(catalogueText(message::AtAddress));
    const auto text = addressText(address.value_or(CallAddress{}));
    services_.writeText(std::string_view(text.data(), text.size()));
  }
  services_.newLine();
  return shutDown(exitStatus::failure);
}

std::array<std::string_view, 2> ProgramEnd::lowLevelReport(std::uint16_t number) {
  return {catalogueText(message::LowLevelLead), MessageCatalogue::textOf(number).value_or("")};
}

int ProgramEnd::shutDown(int exitStatus) {
  const std::uint16_t before = currentError_;
  closeChannels();
  if (before == 0 && currentError_ != 0) exitStatus = exitStatus::failure;  // a close failed
  const bool startUpRefusal = currentError_ >= error::RequiresNewerSystem;
  const bool keysCanCome = currentError_ != error::TerminalClosed && services_.keyWaitPossible();
  if (!startUpRefusal && currentError_ != 0 && keysCanCome) waitForAnyKey();
  // What was drawn last is shown before the display goes back, if only for a moment.
  services_.flush();
  if (!startUpRefusal) services_.restoreDisplay();
  services_.restoreBreak();
  return exitStatus;
}

void ProgramEnd::closeChannels() {
  // A close that fails gives its channel up all the same, so repeating the close ends. After a
  // normal end the failure is reported: the last bytes may not have reached the file.
  std::optional<std::uint16_t> failure;
  for (;;) {
    try {
      services_.closeChannels();
      break;
    } catch (const RunTimeError& error) {
      if (!failure) failure = error.code();
    }
  }
  if (failure && currentError_ == 0) {
    currentError_ = *failure;
    services_.newLine();
    services_.writeText(MessageCatalogue::messageOfError(*failure));
    services_.newLine();
  }
}

void ProgramEnd::waitForAnyKey() {
  services_.newLine();
  services_.writeText(catalogueText(message::HitAnyKey));
  services_.flush();
  services_.pause(pauseBeforeKeyWait);
  unlessHungUp([this] {
    services_.discardTypedAhead();
    services_.waitForKey();  // taken without being shown
  });
  services_.newLine();
}

// A terminal that goes away while the ending takes keys ends that step as a key would; what
// ended the run stays what the ending says.
void ProgramEnd::unlessHungUp(const std::function<void()>& step) {
  try {
    step();
  } catch (const ProgramStop& stop) {
    if (stop.reason() != ProgramStop::Reason::HangUp) throw;
  }
}

}  // namespace tindre
