#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/show_command.h"
#include "palette/palette_json.h"
#include "palette/palette_table.h"
#include "platform/file_system.h"

namespace tindre::cli {

struct DiffArguments {
  std::string file;                      // FILE, a host path used as it stands
  std::string other;                     // OTHER, the same
  std::optional<std::string> creatures;  // as given; nothing: every record either file touches
  ShowFormat format = ShowFormat::Text;  // text or json
};

// One record that differs: as each image holds it, and which of its four colours changed.
struct RecordDifference {
  ShownRecord file;
  ShownRecord other;
  std::bitset<4> changed;  // 0 normal 1 .. 3 shiny 2
};

// `tindre --diff FILE OTHER [CREATURES]`: the records that differ between two images, each
// read with one request; a record one file holds and the other does not differs. Exit status
// 0 when none differs, 1 when one does (as cmp and diff).
class DiffCommand {
 public:
  static int run(const DiffArguments& arguments, platform::FileSystem& files, ShowOutput output);
  // The records of the two runs of the creatures from `first` on that differ.
  static std::vector<RecordDifference> differences(std::int16_t first,
                                                   const std::vector<RunRecord>& file,
                                                   const std::vector<RunRecord>& other);
  // The differences as JSON: an array of objects, one a line, each with "creature", "offset",
  // "changed" (the names of the colours that changed) and the record as --show --json gives it
  // from each image, "file" and "other".
  static std::string json(const std::vector<RecordDifference>& differences,
                          const DiffArguments& arguments);
};

}  // namespace tindre::cli
