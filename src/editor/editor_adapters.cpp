// The command line's part handed to the editor: typed-ahead answers, FILE's alias, backup, summary.
#include "editor/editor_adapters.h"

#include "account/summary.h"
#include "console/entry_scanner.h"

namespace tindre {

// Just one of keys_ and input_ is made, so the answers come by a single path: as keys when a key
// source is given, otherwise as bytes of standard input.
EditorAdapters::EditorAdapters(const EditorRequest& request,
                                             platform::ConsoleServices& console,
                                             platform::KeySource* keys)
    : console_(console),
      quiet_(request.quiet),
      backupAsked_(request.backup),
      file_(request.file),
      typedAhead_(TypedAhead::lines(request.file, request.creature)) {
  if (keys) {
    keys_ = std::make_unique<TypedAheadKeys>(*keys, typedAhead_);
  } else {
    input_ = std::make_unique<TypedAheadInput>(console, typedAhead_);
  }
}

void EditorAdapters::attach(FileChannel& channels, PaletteTable& table,
                                   platform::FileSystem& files, platform::BackupFiles& made) {
  if (file_) {
    // The name as line entry gives the typed-ahead line back, quotes and all taken off.
    channels.setAlias(EntryScanner::scanText(TypedAhead::nameLine(*file_), 0).value, *file_);
    if (backupAsked_) {
      backup_.emplace(files, made, channels, table.channel(), *file_);
      table.addObserver(*backup_);
    }
  }
  // The accountant is given a pointer into backup_, so backup_ has to be filled first; the
  // callback captures this, so the adapters must not move from here on.
  accountant_.emplace(backup_ ? &*backup_ : nullptr);
  accountant_->onChange([this](const RecordAccount& account) {
    if (!onSignalLineChange_) return;
    if (const auto line = Summary::signalLine(account)) onSignalLineChange_(*line);
  });
  table.addObserver(*accountant_);
}

void EditorAdapters::onSignalLineChange(
    std::function<void(const platform::SignalLine&)> observer) {
  // With quiet set the observer is dropped, and the callback made in attach finds nothing to call.
  if (!quiet_) onSignalLineChange_ = std::move(observer);
}

void EditorAdapters::writeSummary(std::uint16_t endCause, const PastedCommand& undo) const {
  // Before attach there is no account to sum up. The qualified name below reaches the free
  // function, which this member's name hides.
  if (!accountant_) return;
  tindre::writeSummary(accountant_->account(), quiet_, endCause, undo);
}

}  // namespace tindre
