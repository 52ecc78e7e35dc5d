// A --load of several records on a medium that fills in the middle of one record's write: the
// bytes the medium took stay, are counted on that record's line and shown as the file's, and what
// was written reaches the medium before the channel is given up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/record_edits.h"
#include "palette/palette_table.h"
#include "platform/host.h"
#include "support/forwarding_file_system.h"
#include "support/scratch_directory.h"

namespace tindre::cli {
namespace {

namespace fs = std::filesystem;

// The host's files, the writes, flushes and closes of the image written down in order.
class NotedFiles final : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  platform::Transfer writeAt(platform::FileHandle handle, std::uint32_t offset,
                             std::span<const char> bytes) override {
    const platform::Transfer moved = inner_.writeAt(handle, offset, bytes);
    calls += "write " + std::to_string(moved.value) + " of " + std::to_string(bytes.size()) + ", ";
    return moved;
  }
  std::optional<platform::FileFailure> flushToMedium(platform::FileHandle handle) override {
    calls += "flush, ";
    return inner_.flushToMedium(handle);
  }
  std::optional<platform::FileFailure> close(platform::FileHandle handle) override {
    calls += "close";
    return inner_.close(handle);
  }
  std::string calls;
};

std::string hexOf(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    char two[4];
    std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
    text += (text.empty() ? "" : " ") + std::string(two);
  }
  return text;
}

std::string offsetText(std::int16_t creature) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", PaletteTable::offsetOf(creature));
  return text;
}

class LoadFullMediumTest : public testing::ScratchDirectory {
 protected:
  // The creature whose record a page boundary of the medium cuts after its third byte, so that a
  // file system handing out whole pages fills there.
  static std::int16_t cutCreature() {
    const auto page = static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE));
    std::uint32_t creature = 2;
    while ((PaletteTable::offsetOf(static_cast<std::int16_t>(creature)) + 3) % page != 0)
      ++creature;
    return static_cast<std::int16_t>(creature);
  }

  // Loads creatures cut - 1 (inside the file), cut and cut + 1 (past its end) into an image that
  // ends where the cut record begins, in `folder` once `make` has made the medium there, which
  // `fill` then leaves room for three more bytes of it; in a child, which may mount and limit as
  // it likes. The report: the exit code, the calls, what the file holds from the first loaded
  // record on, and standard error. A make or fill that cannot says why, beginning "skip".
  std::string loadOnto(const std::string& folder, const std::function<std::string()>& make,
                       const std::function<std::string()>& fill) {
    return testing::inChild(false, [&] {
      if (std::string why = make(); !why.empty()) return why;
      const std::string image = folder + "/image.rom";
      const std::int16_t cut = cutCreature();
      std::FILE* out = std::fopen(image.c_str(), "wb");
      const std::string before(PaletteTable::offsetOf(cut), '\x11');
      std::fwrite(before.data(), 1, before.size(), out);
      std::fclose(out);
      if (std::string why = fill(); !why.empty()) return why;
      if (!std::freopen((dir / "errors").c_str(), "w", stderr)) return std::string("no stderr");
      std::vector<RecordEdit> edits;
      for (int k = 0; k < 3; ++k) {
        RecordEdit edit{static_cast<std::int16_t>(cut - 1 + k), {}};
        for (int j = 0; j < 8; ++j) edit.bytes[j] = static_cast<std::uint8_t>(8 * k + j + 1);
        edits.push_back(edit);
      }
      EditSettings settings;
      settings.file = image;
      settings.grow = true;
      settings.onlyChanges = true;
      platform::BatchFiles host = platform::makeBatchFiles();
      NotedFiles files(host.files);
      const int status = RecordEdits::run(edits, settings, files, host.backups);
      std::fflush(stderr);
      std::FILE* in = std::fopen(image.c_str(), "rb");
      std::string held(64, '\0');
      std::fseek(in, PaletteTable::offsetOf(cut - 1), SEEK_SET);
      held.resize(std::fread(held.data(), 1, held.size(), in));
      std::fclose(in);
      return "exit " + std::to_string(status) + "\n" + files.calls + "\n" + hexOf(held) + "\n" +
             readFile("errors");
    });
  }

  std::string expectedReport(const std::string& folder) const {
    const std::int16_t cut = cutCreature();
    const std::string name = folder + "/image.rom";
    const std::string lead = "tindre: " + name + " creature ";
    return "exit 1\n"
           "write 8 of 8, write 3 of 8, flush, close\n"
           "01 02 03 04 05 06 07 08 09 0A 0B\n" +
           lead + std::to_string(cut - 1) + " at " + offsetText(cut - 1) +
           ": 11 11 11 11 11 11 11 11 -> 01 02 03 04 05 06 07 08 (8 of 8 written)\n"
           "undo: tindre --set " + name + " " + std::to_string(cut - 1) +
           " 0x11 0x11 0x11 0x11 0x11 0x11 0x11 0x11\n"
           "tindre: Disk full\n" +
           lead + std::to_string(cut) + " at " + offsetText(cut) +
           ": 00 00 00 00 00 00 00 00 -> 09 0A 0B 00 00 00 00 00 (3 of 8 written; Disk full)\n"
           "undo: tindre --set --grow " + name + " " + std::to_string(cut) +
           " 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00\n";
  }
};

TEST_F(LoadFullMediumTest, TheRecordTheMediumFilledInIsCountedAsTheFileHoldsIt) {
  // The file-size limit the other full-disk tests use: the write past it is cut where it lies.
  const std::string limited = loadOnto(dir.string(), [] { return std::string(); }, [] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t size = PaletteTable::offsetOf(cutCreature()) + 3;
    const rlimit limit{size, size};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::string("skip: no limit");
  });
  EXPECT_EQ(limited, expectedReport(dir.string())) << "a file-size limit";

  // A small file system filled to its last page: the medium itself says it has no room.
  fs::create_directory(dir / "m");
  const std::string medium = (dir / "m").string();
  const auto mountMedium = [&] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", medium.c_str(), "tmpfs", 0, "size=1m") != 0) {
      return std::string("skip: no mount namespace here");
    }
    return std::string();
  };
  const std::string full = loadOnto(medium, mountMedium, [&] {
    // Whole pages until none is left; the image's last page still has room for three bytes.
    const int filler = ::open((medium + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
    return std::string();
  });
  if (full.starts_with("skip")) GTEST_SKIP() << full;
  EXPECT_EQ(full, expectedReport(medium)) << "a full file system";
}

}  // namespace
}  // namespace tindre::cli
