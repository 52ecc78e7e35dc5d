#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "editor/forwarding_console.h"
#include "platform/key_source.h"

namespace tindre {

// The answers the command line gives to the editor's first prompts, as if typed there: FILE at
// "file name?:" and CREATURE at "tind:", each ended by Enter. Only the editor's own keys follow.
class TypedAhead {
 public:
  // A host path as the prompt can show it: each UTF-8 character as its code page 437 code, "?"
  // for what the font lacks, for a control code (it would edit the line), for the code the
  // keyboard ignores and for a stray byte; cut to what one line can hold.
  static std::string shownText(std::string_view hostBytes);
  // The line that gives the host path at "file name?:": its shown text, in quotes where the entry
  // would otherwise cut it (at a comma, or its outer blanks), take a first quote as opening
  // quotes, or refuse it (quoted text with more after it), a quote inside the quotes then shown
  // as "?".
  static std::string nameLine(std::string_view hostBytes);
  // The lines, each ended by a carriage return.
  static std::string lines(std::optional<std::string_view> file,
                           std::optional<std::string_view> creature);
};

// The console's key queue with the typed-ahead keys in front.
class TypedAheadKeys final : public platform::KeySource {
 public:
  TypedAheadKeys(platform::KeySource& inner, std::string_view text);

  std::optional<platform::Key> takeKey() override;
  void waitForKey() override;
  // Before the first answer is taken, only the keys pressed early go: the command line's answers
  // are not typed ahead by a hand. Once the answers are being taken, the discard is the end
  // sequence's, and those left (CREATURE behind a FILE that failed to open) have no prompt to go
  // to: they must not answer "Hit any key" for the user.
  void discardTypedAhead() override {
    if (answerTaken_) keys_.clear();
    inner_.discardTypedAhead();
  }

 private:
  platform::KeySource& inner_;
  std::deque<platform::Key> keys_;
  bool answerTaken_ = false;
};

// A redirected standard input with the typed-ahead bytes in front.
class TypedAheadInput final : public ForwardingConsole {
 public:
  TypedAheadInput(platform::ConsoleServices& inner, std::string_view text)
      : ForwardingConsole(inner), bytes_(text.begin(), text.end()) {}

  std::optional<std::uint8_t> readStandardInput() override;

 private:
  std::deque<char> bytes_;
};

}  // namespace tindre
