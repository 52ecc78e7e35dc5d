// Standard output and standard error as the command line, the summaries and --show write them.
#include "text/standard_streams.h"

#include <cstdio>
#include <string>

#include "text/message_text.h"

namespace tindre::text {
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

void complain(std::string_view text) {
  writeStandardError("tindre: " + MessageText::printable(text) + "\n");
}

}  // namespace tindre::text
