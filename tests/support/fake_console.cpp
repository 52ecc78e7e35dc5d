// A console for tests: scripted input, captured output, an environment of its own.
#include "support/fake_console.h"

namespace tindre::testing {

std::optional<std::uint8_t> FakeConsole::readStandardInput() {
  if (input.empty()) return std::nullopt;
  const auto byte = static_cast<std::uint8_t>(input.front());
  input.pop_front();
  return byte;
}

std::optional<std::string> FakeConsole::environmentValue(std::string_view name) const {
  const auto found = environment.find(name);
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

void FakeConsole::pause(std::chrono::milliseconds duration) {
  pauses.push_back(duration);
  if (onPause) onPause();
}

}  // namespace tindre::testing
