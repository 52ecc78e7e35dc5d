// The summary line on standard error: the old bytes, the bytes now in the file, what ended the run.
#include "cli/summary.h"

#include "cli/hex_text.h"
#include "cli/message_text.h"
#include "cli/standard_streams.h"
#include "runtime/message_catalogue.h"
#include "runtime/run_time_error.h"

namespace tindre::cli {
namespace {

// Everything up to the end error: the name, the record, the count and the backup.
std::string accountText(const RecordAccount& account) {
  // The parenthesis opened before the count stays open here on purpose: line and signalLine each
  // add their own ending and then close it. With 3 bytes written the text ends in "(3 of 8
  // written", plus any backup note.
  std::string text = "tindre: " + account.fileName + " creature " +
                     std::to_string(account.creature) + " at " + HexText::number(account.offset) +
                     ": " + HexText::bytes(account.before) + " -> " + HexText::bytes(account.now) +
                     " (" + std::to_string(account.bytesWritten) + " of 8 written";
  if (account.backup) {
    // A backup that failed is still named, with its problem after the name.
    text += account.backup->problem
                ? "; no backup " + account.backup->name + ": " + *account.backup->problem
                : "; backup " + account.backup->name;
  }
  return text;
}

}  // namespace

std::optional<std::string> Summary::line(const RecordAccount& account,
                                         std::optional<std::string_view> endError) {
  // Without a record shown there is no line at all, and so writeSummary gives no undo line either.
  if (!account.recordShown) return std::nullopt;
  std::string text = accountText(account);
  if (endError) text += "; " + std::string(*endError);
  // The line end is added after printable has run, so it is not treated as part of the text.
  return MessageText::printable(text) + ")\n";
}

std::optional<platform::FarewellLine> Summary::signalLine(const RecordAccount& account) {
  if (!account.recordShown) return std::nullopt;
  // The line is handed over in two pieces, with the place for what ended the run left open between
  // "ended by " and the closing parenthesis.
  return platform::FarewellLine{MessageText::printable(accountText(account) + "; ended by "), ")"};
}

std::optional<std::string_view> Summary::endMessage(std::uint16_t code) {
  // Zero means no error ended the run. Break and a closed terminal have their own wording and must
  // be caught before the catalogue is asked.
  if (code == 0) return std::nullopt;
  if (code == error::Break) return "Break";
  if (code == error::TerminalClosed) return "terminal closed";
  return MessageCatalogue::messageOfError(code);
}

void writeSummary(const RecordAccount& account, bool quiet, std::uint16_t endCause,
                  std::optional<CommandShell> undoShell) {
  if (quiet) return;
  if (const auto text = Summary::line(account, Summary::endMessage(endCause))) {
    writeStandardError(*text);
    // An undo line follows only a printed summary and at least one written byte; it is built from
    // the bytes the record held before.
    if (undoShell && account.bytesWritten > 0) {
      const auto undo =
          UndoLine::text(account.fileName, account.creature, account.before, *undoShell);
      if (undo) writeStandardError(*undo);
    }
  }
}

}  // namespace tindre::cli
