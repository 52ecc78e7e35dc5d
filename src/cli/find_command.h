#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/show_command.h"
#include "platform/file_system.h"

namespace tindre::cli {

struct FindArguments {
  std::string file;                      // a host path, used as it stands
  std::optional<std::string> creatures;  // as given; nothing: every record the file holds
  std::uint16_t colour = 0;              // as stored; bit 15 is no part of a colour
  int near = 0;                          // each channel within this many 5-bit steps
  ShowFormat format = ShowFormat::Text;  // text or json
};

// `tindre --find=COLOUR FILE [CREATURES]`: the records that hold the colour, as --show prints
// them, read with one request. Only records the file holds wholly are looked at: past its end
// every byte would read as 0, black. Exit status 0 when one holds it, 1 when none does.
class FindCommand {
 public:
  static int run(const FindArguments& arguments, platform::FileSystem& files, ShowOutput output);
  // Whether the stored colour lies within `near` 5-bit steps of the one looked for, on each
  // channel.
  static bool matches(std::uint16_t stored, std::uint16_t wanted, int near);
};

}  // namespace tindre::cli
