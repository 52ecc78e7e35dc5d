#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/backup.h"
#include "account/record_account.h"
#include "account/undo_line.h"
#include "editor/typed_ahead.h"
#include "files/file_channel.h"
#include "palette/palette_table.h"
#include "platform/backup_files.h"
#include "platform/console_services.h"
#include "platform/file_system.h"
#include "platform/key_source.h"
#include "platform/signal_line.h"

namespace tindre {

// What the command line asks of the editor's run.
struct EditorRequest {
  std::optional<std::string> file;      // typed ahead at "file name?:", and the channel's alias
  std::optional<std::string> creature;  // typed ahead at "tind:"
  bool quiet = false;                   // no summary on standard error
  bool backup = false;                  // the image copied beside it before the first write
};

// What the command line hands the editor: the typed-ahead answers in place of the platform's own
// console and keys, FILE as the channel's alias, and the backup and the summary as observers of
// the palette table.
class EditorAdapters {
 public:
  // keys is null when standard input is not the console.
  EditorAdapters(const EditorRequest& request, platform::ConsoleServices& console,
                        platform::KeySource* keys);

  platform::ConsoleServices& console() { return input_ ? *input_ : console_; }
  platform::KeySource* keys() { return keys_.get(); }
  // Gives the channel FILE's alias and observes the table: the backup before its first write,
  // then the summary's account. Once, before the script runs.
  void attach(FileChannel& channels, PaletteTable& table, platform::FileSystem& files,
              platform::BackupFiles& made);
  // The summary line as a signal would end the run now, each time it changes; never when quiet.
  void onSignalLineChange(std::function<void(const platform::SignalLine&)> observer);
  // The summary on standard error, once the end sequence has given the terminal back, and the
  // undo line quoted for the shell when the bytes were written to FILE.
  void writeSummary(std::uint16_t endCause, const PastedCommand& undo) const;

 private:
  platform::ConsoleServices& console_;
  bool quiet_;
  bool backupAsked_;
  std::optional<std::string> file_;
  std::string typedAhead_;
  std::unique_ptr<TypedAheadKeys> keys_;
  std::unique_ptr<TypedAheadInput> input_;
  std::optional<BackupBeforeWrite> backup_;
  std::optional<RecordAccountant> accountant_;
  std::function<void(const platform::SignalLine&)> onSignalLineChange_;
};

}  // namespace tindre
