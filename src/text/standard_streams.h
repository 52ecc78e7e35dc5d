#pragma once

#include <string_view>

namespace tindre::text {

// The command line's own way to standard output and standard error: through the C library's
// streams, whose text mode ends a line as the host expects, flushed at once. Each gives false
// when the text did not all arrive.
bool writeStandardOutput(std::string_view text);
bool writeStandardError(std::string_view text);
// A line on standard error in the program's name, the text shown safely.
void complain(std::string_view text);

}  // namespace tindre::text
