#include "runtime/program_end.h"

#include <array>
#include <chrono>
#include <cstdlib>

#include "runtime/message_catalogue.h"

namespace tindre {
namespace {

// Long enough for a key still held from the failing entry to be let go, short enough not to be
// noticed; keys pressed during it are discarded.
constexpr std::chrono::milliseconds pauseBeforeKeyWait{250};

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

ProgramEnd::ProgramEnd(TextScreen& screen, Keyboard& keyboard, FileChannel& channels,
                       platform::ConsoleServices& console)
    : screen_(screen), keyboard_(keyboard), channels_(channels), console_(console) {}

void ProgramEnd::endProgram() {
  currentError_ = 0;
  shutDown(0);
}

void ProgramEnd::breakProgram() {
  keyboard_.discardTypedAhead();
  currentError_ = error::Break;
  screen_.hideEntryCursor();
  screen_.writeText(catalogueText(message::Break));
  shutDown(0);
}

void ProgramEnd::reportFatal(const RunTimeError& failure) {
  reportFatal(failure.code(), failure.address());
}

void ProgramEnd::reportFatal(std::uint16_t code, std::optional<CallAddress> address) {
  currentError_ = code;
  screen_.hideEntryCursor();  // an entry's half-done state is dropped, not shown
  screen_.newLine();
  screen_.writeText(MessageCatalogue::messageOfError(code));
  if (code < error::RequiresNewerSystem) {
    screen_.writeText(catalogueText(message::In));
    screen_.writeText(catalogueText(message::Module));
    screen_.writeText(moduleName);
    screen_.writeText(catalogueText(message::AtAddress));
    const auto text = addressText(address.value_or(CallAddress{}));
    screen_.writeText(std::string_view(text.data(), text.size()));
  }
  screen_.newLine();
  shutDown(0);
}

void ProgramEnd::shutDown(int exitCode) {
  closeChannels();
  const bool startUpRefusal = currentError_ >= error::RequiresNewerSystem;
  if (!startUpRefusal && currentError_ != 0 && console_.standardInputIsConsole() &&
      console_.standardOutputIsConsole()) {
    waitForAnyKey();
  }
  // What was drawn last is shown before the display goes back, if only for a moment.
  screen_.flush();
  if (!startUpRefusal && screen_.modeChangedSinceStartUp()) screen_.restoreDisplay();
  console_.restoreBreak();
  exitProcess(exitCode);
}

void ProgramEnd::reportLowLevel(std::uint16_t number) {
  // Nothing has been changed yet when this happens, so the text goes straight to standard output.
  console_.writeStandardOutput(catalogueText(message::LowLevelLead));
  if (auto text = MessageCatalogue::textOf(number)) console_.writeStandardOutput(*text);
  exitProcess(255);
}

void ProgramEnd::exitProcess(int exitCode) {
  console_.exit(exitCode);
  std::abort();  // exit never returns; the compiler cannot know that of a virtual call
}

void ProgramEnd::closeChannels() {
  // A close that fails gives its channel up all the same, so repeating closeAll ends. After a
  // normal end the failure is reported: the last bytes may not have reached the file.
  std::optional<std::uint16_t> failure;
  for (;;) {
    try {
      channels_.closeAll();
      break;
    } catch (const RunTimeError& error) {
      if (!failure) failure = error.code();
    }
  }
  if (failure && currentError_ == 0) {
    currentError_ = *failure;
    screen_.newLine();
    screen_.writeText(MessageCatalogue::messageOfError(*failure));
    screen_.newLine();
  }
}

void ProgramEnd::waitForAnyKey() {
  screen_.newLine();
  screen_.writeText(catalogueText(message::HitAnyKey));
  screen_.flush();
  console_.pause(pauseBeforeKeyWait);
  keyboard_.discardTypedAhead();
  keyboard_.waitKey();  // taken without being shown
  screen_.newLine();
}

}  // namespace tindre
