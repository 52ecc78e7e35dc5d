#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "account/record_account.h"
#include "account/undo_line.h"
#include "platform/signal_line.h"

namespace tindre {

// The line that keeps the old bytes in sight once the terminal is given back:
//   tindre: IMAGE.ROM creature 25 at 0xAE05: BB 10 ... -> 0C 10 ... (2 of 8 written; Overflow)
class Summary {
 public:
  // Nothing when the record was never shown. endError is the message of what ended the run.
  static std::optional<std::string> line(const RecordAccount& account,
                                         std::optional<std::string_view> endError);
  // The message of an end code from the program's end (0 for none).
  static std::optional<std::string_view> endMessage(std::uint16_t code);
  // The line as it would read if a signal ended the run now, the signal's name left for the
  // platform to put in; nothing when the record was never shown.
  static std::optional<platform::SignalLine> signalLine(const RecordAccount& account);
  // The host file that --set takes back to undo the run: FILE as given, or the file a name typed
  // at the prompt reached (shaped and looked up, so not the typed text); nothing for a device,
  // whose bytes are not put back by writing them again, or where the host does not tell.
  static std::optional<std::string> undoFile(const RecordAccount& account);
  // Whether the record ends past the file's end as the run left it, so that the undo line needs
  // --grow to write it back.
  static bool undoNeedsGrow(const RecordAccount& account);
};

// Writes the summary on standard error once the end sequence has given the terminal back;
// standard output's transcript is left as it is. Nothing when quiet or the record was never shown.
// With undo, once bytes were written, the undo line follows for the host file the account reached
// (undoFile).
void writeSummary(const RecordAccount& account, bool quiet, std::uint16_t endCause,
                  const std::optional<PastedCommand>& undo = std::nullopt);

}  // namespace tindre
