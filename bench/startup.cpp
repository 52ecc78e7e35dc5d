// Time from exec to the title drawn on a real terminal, read through the terminal emulator.
// TINDRE_BENCH_BINARY names another build of the tool to time (an older one, to compare).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pty_runner.h"

namespace {

void BM_ExecToTitle(benchmark::State& state) {
  tindre::testing::PtyOptions options;
  options.workingDirectory = std::filesystem::temp_directory_path();
  const char* other = std::getenv("TINDRE_BENCH_BINARY");
  const std::string binary = other != nullptr && *other != '\0' ? other : TINDRE_BINARY;
  state.SetLabel(binary);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    tindre::testing::PtyProcess tool({binary}, options);
    if (!tool.waitForText("file name?:")) state.SkipWithError("the title never came");
    const auto drawn = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
    // The process is killed when tool goes out of scope; only the start-up is measured.
  }
}
BENCHMARK(BM_ExecToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
