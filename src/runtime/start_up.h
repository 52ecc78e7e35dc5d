#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tindre {

// Every number conversion runs rounding to nearest, ties to even; overflow and division by zero
// are raised by the code that detects them, so no trap is needed. Set at start-up and again after
// a run-time error.
void setFloatingPointEnvironment();

// What start-up writes for the variable NO87: a value that is not blank, less its leading blanks,
// and a new line; nothing for a blank or absent one.
std::optional<std::string> no87Echo(const std::optional<std::string>& value);

}  // namespace tindre
