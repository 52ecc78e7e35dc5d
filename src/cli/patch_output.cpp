// The patch file: its kind from its name, made by the palette room's writers, put in place whole.
#include "cli/patch_output.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "palette/bps_patch.h"
#include "palette/ips_patch.h"

namespace tindre::cli {
namespace {

namespace fs = std::filesystem;

// Far more than a folder of failed runs holds; the row ends somewhere.
constexpr int lastTemporary = 999;

// Folds A to Z in text alone, so suffix must be given in lower case: "OUT.IPS" matches ".ips", but
// nothing would match ".IPS".
bool endsWithCaseless(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::string_view end = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = end[i] >= 'A' && end[i] <= 'Z' ? char(end[i] - 'A' + 'a') : end[i];
    if (c != suffix[i]) return false;
  }
  return true;
}

// Tries OUT.tmp, then OUT.tmp1 up to OUT.tmp999, and returns nothing when no name is free. The
// name is just found here, not reserved.
std::optional<fs::path> freeTemporaryBeside(const fs::path& out) {
  for (int n = 0; n <= lastTemporary; ++n) {
    fs::path candidate = out;
    candidate += ".tmp" + (n == 0 ? std::string() : std::to_string(n));
    std::error_code failure;
    // symlink_status does not follow links, so a link whose target is gone still counts as taken.
    // So does a name whose lookup fails for another reason, since its type is then not not_found.
    if (fs::symlink_status(candidate, failure).type() == fs::file_type::not_found) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PatchKind> PatchOutput::kindOf(std::string_view out) {
  if (endsWithCaseless(out, ".ips")) return PatchKind::Ips;
  if (endsWithCaseless(out, ".bps")) return PatchKind::Bps;
  return std::nullopt;
}

std::optional<std::string> PatchOutput::problemWith(const std::string& out,
                                                    const std::string& file) {
  std::error_code failure;
  // An existing OUT is compared as a file, so another path or a link to FILE is recognised too.
  // One that does not exist yet can be compared by path alone: "a/../game.bin" and "game.bin"
  // normalise to the same absolute path.
  const bool same = fs::exists(out, failure) ? fs::equivalent(out, file, failure)
                                             : fs::absolute(out, failure).lexically_normal() ==
                                                   fs::absolute(file, failure).lexically_normal();
  if (same) return "the patch would be written over FILE itself";
  return std::nullopt;
}

std::variant<std::vector<std::uint8_t>, std::string> PatchOutput::make(
    PatchKind kind, std::span<const std::uint8_t> source, std::span<const std::uint8_t> target) {
  if (kind == PatchKind::Bps) return BpsPatch::make(source, target);
  return IpsPatch::make(source, target);
}

std::optional<std::string> PatchOutput::write(const std::string& out,
                                              std::span<const std::uint8_t> patch) {
  const auto temporary = freeTemporaryBeside(out);
  // Staying in OUT's own folder lets the rename below replace OUT in one step instead of copying
  // between file systems.
  if (!temporary) return "no free temporary name beside it";
  {
    std::ofstream stream(*temporary, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(patch.data()),
                 static_cast<std::streamsize>(patch.size()));
    // Closed before the test because buffered bytes may not reach the disk until then, and a full
    // disk would show up only here. A stream that could not be opened fails the same test.
    stream.close();
    if (!stream) {
      std::error_code ignored;
      fs::remove(*temporary, ignored);
      return "cannot write " + temporary->string();
    }
  }
  std::error_code failure;
  // An existing OUT is replaced. On failure the temporary goes, and the separate error code keeps
  // the removal from overwriting the rename's reason.
  fs::rename(*temporary, out, failure);
  if (failure) {
    std::error_code ignored;
    fs::remove(*temporary, ignored);
    return failure.message();
  }
  return std::nullopt;
}

}  // namespace tindre::cli
