// The start-up steps that belong to the run-time support.
#include "runtime/start_up.h"

#include <cfenv>

namespace tindre {

void setFloatingPointEnvironment() {
  std::fesetround(FE_TONEAREST);
}

std::optional<std::string> no87Echo(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const auto first = value->find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  return value->substr(first) + "\r\n";
}

}  // namespace tindre
