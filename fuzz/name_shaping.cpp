// Any typed name gives a full name of at most 129 characters, or error 64 or 68; nothing else.
#include "files/name_shaping.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/run_time_error.h"

namespace {

using tindre::NameShaping;

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// What every shaped name holds: the typed spelling beside it, and past the part taken from the
// current directory only upper-case letters, no refused character and no dot component.
void check(const tindre::platform::FileName& name) {
  if (name.full.size() > NameShaping::maxFullLength) std::abort();
  if (name.typed.size() != name.full.size()) std::abort();
  if (name.fromDirectory < 2 || name.fromDirectory > name.full.size()) std::abort();
  if (name.full[1] != ':') std::abort();
  const std::string_view rest = std::string_view(name.full).substr(name.fromDirectory);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto c = static_cast<unsigned char>(rest[i]);
    if ((c >= 'a' && c <= 'z') || c < 32) std::abort();
    if (std::string_view("\"+,:;<=>[]|").find(static_cast<char>(c)) != std::string_view::npos) {
      std::abort();
    }
    const bool startsComponent =
        i == 0 ? isSeparator(name.full[name.fromDirectory - 1]) : isSeparator(rest[i - 1]);
    if (startsComponent && c == '.') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the current directory: the root, a short one, or long ones near the
  // length limit.
  static const std::string directories[] = {"",
                                            "WORK",
                                            "tmp\\Work dir",
                                            std::string(100, 'd'),
                                            std::string(125, 'e'),
                                            std::string(130, 'f')};
  const std::string& directory = directories[data[0] % std::size(directories)];
  const bool driveAExists = (data[0] & 0x80) != 0;
  const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const tindre::ShapedName shaped = NameShaping::shape(name, 'C', [&](char drive) {
      if (drive == 'C') return std::optional<std::string>(directory);
      if (drive == 'A' && driveAExists) return std::optional<std::string>("GAMES");
      return std::optional<std::string>();
    });
    check(shaped.name);
  } catch (const tindre::RunTimeError& failure) {
    if (failure.code() != tindre::error::BadFileName &&
        failure.code() != tindre::error::DeviceUnavailable) {
      std::abort();
    }
  }
  return 0;
}
