// The patch put in place over real files: made fresh beside OUT, on the medium before the rename,
// and gone again when it could not be finished.
#include "cli/patch_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/scratch_directory.h"

namespace tindre::cli {
namespace {

using platform::FileFailure;
using platform::FileHandle;
using platform::FileResult;

// The host's files, each call that the patch makes written down in order; a flush can be made to
// fail as fsync can (an I/O error), which no real file does on demand.
class RecordingFiles final : public testing::ForwardingFileSystem, public platform::BackupFiles {
 public:
  // The host goes to the base for the calls that are merely forwarded, and is kept as host_ for
  // the calls on names below.
  explicit RecordingFiles(platform::posix::PosixFileSystem& host)
      : ForwardingFileSystem(host), host_(host) {}

  platform::Transfer writeAt(FileHandle handle, std::uint32_t offset,
                             std::span<const char> bytes) override {
    // The call is noted before it is passed on, so the list shows the size asked for and holds
    // calls that fail too.
    calls.push_back("write " + std::to_string(bytes.size()));
    return inner_.writeAt(handle, offset, bytes);
  }
  std::optional<FileFailure> flushToMedium(FileHandle handle) override {
    calls.emplace_back("flush");
    // The flush is already noted but never reaches the host, so the patch's bytes are written and
    // only the promise that they are on the medium is missing.
    if (flushFails) return FileFailure::WriteFault;
    return inner_.flushToMedium(handle);
  }
  std::optional<FileFailure> close(FileHandle handle) override {
    calls.emplace_back("close");
    return inner_.close(handle);
  }
  FileResult<FileHandle> createNew(const platform::FileName& name) override {
    return host_.createNew(name);
  }
  std::optional<FileFailure> remove(const platform::FileName& name) override {
    return host_.remove(name);
  }
  FileResult<platform::NameKind> kindOfName(const std::string& path) override {
    return host_.kindOfName(path);
  }
  bool sameFile(const std::string& one, const std::string& other) override {
    return host_.sameFile(one, other);
  }
  FileResult<std::optional<FileHandle>> createExclusive(const std::string& path) override {
    // An attempt on a name that is already taken is noted as well, which lets a test see the
    // search for a free one.
    calls.push_back("create " + path);
    return host_.createExclusive(path);
  }
  std::optional<FileFailure> replace(const std::string& from, const std::string& to) override {
    calls.push_back("replace " + from + " " + to);
    return host_.replace(from, to);
  }
  std::optional<FileFailure> discard(const std::string& path) override {
    calls.push_back("discard " + path);
    return host_.discard(path);
  }

  std::vector<std::string> calls;
  bool flushFails = false;

 private:
  platform::posix::PosixFileSystem& host_;
};

class PatchOutputTest : public testing::ScratchDirectory {
 protected:
  platform::posix::PosixFileSystem host;
  // Declared after host, because it holds a reference to it and members are built in order of
  // declaration.
  RecordingFiles files{host};
  const std::vector<std::uint8_t> patch{'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'};
};

TEST_F(PatchOutputTest, ThePatchIsOnTheMediumBeforeItTakesOutsPlace) {
  writeFile("out.ips", "old");
  // The first temporary name is taken, so the patch must move on to out.ips.tmp1 and leave this
  // file's bytes alone.
  writeFile("out.ips.tmp", "another's");
  // One object serves as both the file system and the backup files, so the calls on handles and on
  // names land in a single ordered list.
  EXPECT_EQ(PatchOutput::write(files, files, "out.ips", patch), std::nullopt);
  // The whole list is compared because the order is the point: were the rename to come before the
  // flush, a crash could leave OUT naming a file whose bytes never reached the medium.
  EXPECT_EQ(files.calls,
            (std::vector<std::string>{"create out.ips.tmp", "create out.ips.tmp1", "write 8",
                                      "flush", "close", "replace out.ips.tmp1 out.ips"}));
  EXPECT_EQ(readFile("out.ips"), "PATCHEOF");
  EXPECT_EQ(readFile("out.ips.tmp"), "another's");
}

TEST_F(PatchOutputTest, APatchNotOnTheMediumLeavesOutAsItWas) {
  writeFile("out.ips", "old");
  files.flushFails = true;
  EXPECT_EQ(PatchOutput::write(files, files, "out.ips", patch), "input/output error");
  // Nothing may follow the discard, and no replace may come in its stead. out.ips.tmp is free in
  // this test, so the first name is the one used.
  EXPECT_EQ(files.calls.back(), "discard out.ips.tmp");
  EXPECT_EQ(readFile("out.ips"), "old");
  EXPECT_FALSE(std::filesystem::exists("out.ips.tmp"));
}

}  // namespace
}  // namespace tindre::cli
