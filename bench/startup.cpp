// Time from exec to the title drawn on a real terminal, read through the terminal emulator.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pty_runner.h"

namespace {

void BM_ExecToTitle(benchmark::State& state) {
  tindre::testing::PtyOptions options;
  options.workingDirectory = std::filesystem::temp_directory_path();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    tindre::testing::PtyProcess tool({TINDRE_BINARY}, options);
    if (!tool.waitForText("file name?:")) state.SkipWithError("the title never came");
    const auto drawn = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
    // The process is killed when tool goes out of scope; only the start-up is measured.
  }
}
BENCHMARK(BM_ExecToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
