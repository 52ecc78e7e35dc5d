#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/forwarding_console.h"
#include "cli/image_watch.h"

namespace tindre::cli {

// The line that keeps the old bytes in sight once the terminal is given back:
//   tindre: IMAGE.ROM creature 25 at 0xAE05: BB 10 ... -> 0C 10 ... (2 of 8 written; Overflow)
class Summary {
 public:
  // Nothing when the record was never shown. endError is the message of what ended the run.
  static std::optional<std::string> line(const RecordAccount& account,
                                         std::optional<std::string_view> endError);
  // The message of an end code from the program's end (0 for none).
  static std::optional<std::string_view> endMessage(std::uint16_t code);
};

// Console services that, when the program exits, give the terminal back first and then write the
// summary on standard error; standard output's transcript is left as it is.
class SummaryAtExit final : public ForwardingConsole {
 public:
  SummaryAtExit(platform::ConsoleServices& inner, const ImageWatch& watch, bool quiet)
      : ForwardingConsole(inner), watch_(watch), quiet_(quiet) {}

  // What ended the run, asked for at the exit.
  void setEndCause(std::function<std::uint16_t()> endCause) { endCause_ = std::move(endCause); }

  [[noreturn]] void exit(int code) override;

 private:
  const ImageWatch& watch_;
  bool quiet_;
  std::function<std::uint16_t()> endCause_;
};

}  // namespace tindre::cli
