// One value's byte written as the editor writes it, through the channel over the host's files: the
// write with its flush to the medium, against the write alone. The folder is TINDRE_BENCH_DIR (a
// real disk, or tmpfs such as /dev/shm), the working directory when unset.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_channel.h"
#include "platform/posix/posix_file_system.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t recordPosition = 44358;

fs::path benchImage() {
  const char* folder = std::getenv("TINDRE_BENCH_DIR");
  const fs::path path =
      fs::path(folder && *folder ? folder : ".") / ("tindre-bench-" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary) << std::string(128 * 1024, '\xEE');
  return path;
}

// The channel's write as it is: one positioned write, then the flush that makes "done." true.
void writeAndFlush(benchmark::State& state) {
  const fs::path image = benchImage();
  tindre::platform::posix::PosixFileSystem files;
  tindre::FileChannel channels(files);
  channels.setAlias("image", image.string());
  channels.open("image", 1, tindre::FileChannel::noRecordLength,
                tindre::FileChannel::byteAddressedMode);
  char byte = 0;
  for (auto _ : state) channels.writeAt(1, recordPosition, std::string(1, ++byte));
  channels.closeAll();
  fs::remove(image);
}
BENCHMARK(writeAndFlush)->UseRealTime();

// The same positioned write without the flush: what a write cost before it.
void writeAlone(benchmark::State& state) {
  const fs::path image = benchImage();
  tindre::platform::posix::PosixFileSystem files;
  tindre::platform::FileName name;
  name.full = name.typed = name.hostPath = image.string();
  const auto opened = files.open(name, tindre::platform::AccessCode::ReadWrite);
  char byte = 0;
  for (auto _ : state) {
    ++byte;
    benchmark::DoNotOptimize(files.writeAt(opened.value, recordPosition - 1, {&byte, 1}));
  }
  files.close(opened.value);
  fs::remove(image);
}
BENCHMARK(writeAlone)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
