// The patch file: its kind from its name, made by the palette room's writers, put in place whole.
#include "cli/patch_output.h"

#include "account/backup.h"
#include "palette/bps_patch.h"
#include "palette/ips_patch.h"

namespace tindre::cli {
namespace {

using platform::FileFailure;
using platform::NameKind;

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

// What the patch may not take the place of: only a file is replaced, or a name made.
std::optional<std::string> refusalOfKind(NameKind kind) {
  switch (kind) {
    case NameKind::Missing:
    case NameKind::File:
      return std::nullopt;
    case NameKind::Folder:
      return "a folder is not replaced by a patch";
    case NameKind::Device:
      return "a device is not replaced by a patch";
    case NameKind::Other:
      return "a FIFO or socket is not replaced by a patch";
  }
  return std::nullopt;
}

// The first of OUT.tmp, OUT.tmp1, ... that could be made, each made in one request that fails
// on a taken name, so that no file or link slipped in is ever written through.
struct Temporary {
  std::string name;
  std::optional<platform::FileHandle> handle;
  std::optional<FileFailure> failure;
};

Temporary makeTemporaryBeside(const std::string& out, platform::BackupFiles& made) {
  for (int n = 0; n <= lastTemporary; ++n) {
    std::string name = out + ".tmp" + (n == 0 ? std::string() : std::to_string(n));
    const auto created = made.createExclusive(name);
    if (created.failure || created.value) return {std::move(name), created.value, created.failure};
  }
  return {};
}

// Writes the whole patch and sends it to the medium; why not otherwise.
std::optional<std::string> fill(platform::FileSystem& files, platform::FileHandle handle,
                                std::span<const std::uint8_t> patch) {
  const std::span<const char> bytes(reinterpret_cast<const char*>(patch.data()), patch.size());
  for (std::size_t done = 0; done < bytes.size();) {
    const platform::Transfer moved =
        files.writeAt(handle, static_cast<std::uint32_t>(done), bytes.subspan(done));
    if (moved.failure) return madeFileFailureText(*moved.failure);
    // A count that falls short is a medium (or a size limit) that takes no more.
    if (moved.value == 0) return madeFileFailureText(FileFailure::NoDirectoryEntry);
    done += moved.value;
  }
  if (const auto failure = files.flushToMedium(handle)) return madeFileFailureText(*failure);
  return std::nullopt;
}

}  // namespace

std::optional<PatchKind> PatchOutput::kindOf(std::string_view out) {
  if (endsWithCaseless(out, ".ips")) return PatchKind::Ips;
  if (endsWithCaseless(out, ".bps")) return PatchKind::Bps;
  return std::nullopt;
}

std::optional<std::string> PatchOutput::problemWith(const std::string& out, const std::string& file,
                                                    platform::BackupFiles& made) {
  if (made.sameFile(out, file)) return "the patch would be written over FILE itself";
  return std::nullopt;
}

std::variant<std::vector<std::uint8_t>, std::string> PatchOutput::make(PatchKind kind,
                                                                       const ImageChange& change) {
  if (kind == PatchKind::Bps) return BpsPatch::make(change);
  return IpsPatch::make(change);
}

std::optional<std::string> PatchOutput::write(platform::FileSystem& files,
                                              platform::BackupFiles& made, const std::string& out,
                                              std::span<const std::uint8_t> patch) {
  const auto kind = made.kindOfName(out);
  if (kind.failure) return madeFileFailureText(*kind.failure);
  if (auto refusal = refusalOfKind(kind.value)) return refusal;
  const Temporary temporary = makeTemporaryBeside(out, made);
  if (temporary.failure) {
    return temporary.name + ": " + madeFileFailureText(*temporary.failure);
  }
  if (!temporary.handle) return "no free temporary name beside it";
  std::optional<std::string> problem = fill(files, *temporary.handle, patch);
  if (const auto closing = files.close(*temporary.handle); closing && !problem) {
    problem = madeFileFailureText(*closing);
  }
  if (!problem) {
    const auto replacing = made.replace(temporary.name, out);
    if (!replacing) return std::nullopt;
    problem = madeFileFailureText(*replacing);
  }
  made.discard(temporary.name);
  return problem;
}

}  // namespace tindre::cli
