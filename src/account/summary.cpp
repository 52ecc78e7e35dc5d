// The summary line on standard error: the old bytes, the bytes now in the file, what ended the run.
#include "account/summary.h"

#include <algorithm>

#include "palette/record_extent.h"
#include "runtime/message_catalogue.h"
#include "runtime/run_time_error.h"
#include "text/code_page_437.h"
#include "text/hex_text.h"
#include "text/message_text.h"
#include "text/standard_streams.h"

namespace tindre {

using text::HexText;
using text::MessageText;
using text::writeStandardError;

namespace {

// The file as the summary names it: a typed name in UTF-8, as the prompt showed it, and the host
// file it reached when that is spelled otherwise (a name found through its short form, or in
// another letter case).
std::string nameText(const RecordAccount& account) {
  if (!account.file.nameTyped) return account.fileName;
  std::string typed = text::utf8OfCodes(account.fileName);
  std::string asHostSpellsIt = typed;
  std::replace(asHostSpellsIt.begin(), asHostSpellsIt.end(), '\\', '/');
  const std::string& reached = account.file.hostPath;
  if (!reached.empty() && reached != asHostSpellsIt) typed += " -> " + reached;
  return typed;
}

bool pastTheEnd(const RecordAccount& account) {
  return account.file.told && !account.file.onDevice &&
         !RecordExtent{account.creature, account.offset, account.file.sizeAtRead}.whollyInside();
}

// What the file says at the end beside the count: how it grew, bytes that are not this run's, a
// name that leads elsewhere now.
std::string fileText(const RecordAccount& account) {
  const FileFacts& file = account.file;
  if (!file.atEnd) return "";
  std::string text;
  if (file.atEnd->fileSize > file.sizeAtRead) {
    text += "; the file grew from " + std::to_string(file.sizeAtRead) + " to " +
            std::to_string(file.atEnd->fileSize) + " bytes";
  }
  if (file.atEnd->bytes != file.written) text += "; the file holds other bytes than were written";
  if (!file.atEnd->stillNamed) text += "; the file was replaced or removed meanwhile";
  return text;
}

// Everything up to the end error: the name, the record, the count, the file and the backup.
std::string accountText(const RecordAccount& account) {
  const std::string where =
      account.file.onDevice ? ", a device:" : " at " + HexText::number(account.offset) + ":";
  std::string text = "tindre: " + nameText(account) + " creature " +
                     std::to_string(account.creature) + where + " " +
                     HexText::bytes(account.before) +
                     (pastTheEnd(account) ? " (past the end of the file)" : "") + " -> " +
                     HexText::bytes(account.now) + " (" + std::to_string(account.bytesWritten) +
                     " of 8 written" + fileText(account);
  if (account.backup) {
    text += account.backup->problem
                ? "; no backup " + account.backup->name + ": " + *account.backup->problem
                : "; backup " + account.backup->name;
  }
  return text;
}

}  // namespace

std::optional<std::string> Summary::line(const RecordAccount& account,
                                         std::optional<std::string_view> endError) {
  if (!account.recordShown) return std::nullopt;
  std::string text = accountText(account);
  if (endError) text += "; " + std::string(*endError);
  return MessageText::printable(text) + ")\n";
}

std::optional<platform::SignalLine> Summary::signalLine(const RecordAccount& account) {
  if (!account.recordShown) return std::nullopt;
  return platform::SignalLine{MessageText::printable(accountText(account) + "; ended by "), ")"};
}

std::optional<std::string_view> Summary::endMessage(std::uint16_t code) {
  if (code == 0) return std::nullopt;
  if (code == error::Break) return "Break";
  if (code == error::TerminalClosed) return "terminal closed";
  return MessageCatalogue::messageOfError(code);
}

std::optional<std::string> Summary::undoFile(const RecordAccount& account) {
  const FileFacts& file = account.file;
  if (!file.told || file.onDevice) return std::nullopt;
  if (!file.nameTyped) return account.fileName;
  if (file.hostPath.empty()) return std::nullopt;
  return file.hostPath;
}

bool Summary::undoNeedsGrow(const RecordAccount& account) {
  const std::uint64_t size =
      account.file.atEnd ? account.file.atEnd->fileSize : account.file.sizeAtRead;
  return account.file.told && size < std::uint64_t{account.offset} + account.before.size();
}

void writeSummary(const RecordAccount& account, bool quiet, std::uint16_t endCause,
                  const std::optional<PastedCommand>& undo) {
  if (quiet) return;
  if (const auto text = Summary::line(account, Summary::endMessage(endCause))) {
    writeStandardError(*text);
    const auto file = Summary::undoFile(account);
    if (undo && file && account.bytesWritten > 0) {
      writeStandardError(UndoLine::text(*file, account.creature, account.before, *undo,
                                        Summary::undoNeedsGrow(account)));
    }
  }
}

}  // namespace tindre
