// Standard output and standard error as the command line writes them.
#include "cli/standard_streams.h"

#include <cstdio>

namespace tindre::cli {
namespace {

bool writeTo(std::FILE* stream, std::string_view text) {
  const bool put = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && put;
}

}  // namespace

bool writeStandardOutput(std::string_view text) {
  return writeTo(stdout, text);
}

bool writeStandardError(std::string_view text) {
  return writeTo(stderr, text);
}

}  // namespace tindre::cli
