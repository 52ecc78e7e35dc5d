#pragma once

#include <optional>
#include <string_view>

#include "palette/palette_file.h"

namespace tindre::json_fast {

// The records of a palette in the shape --show --json writes them (an outer list; in each record
// the keys that writer uses, each once; integers as integers; keys and "rgb" in plain ASCII), read
// in one pass with no allocation for a record. Nothing when the text has any other shape or anything
// to refuse: the thorough reader then reads it, and refuses with the place. What this gives is
// what the thorough reader gives for the same text.
std::optional<PaletteContent> readCommonShape(std::string_view text);

}  // namespace tindre::json_fast
