// Time from exec to the title drawn on a real terminal, read through the terminal emulator: one
// that answers the start-up's queries at once, and one that answers none of them.
// TINDRE_BENCH_BINARY names another build of the tool to time (an older one, to compare).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pty_runner.h"

namespace {

// Argument 1: a terminal that answers none of the start-up's queries (it holds them back).
void BM_ExecToTitle(benchmark::State& state) {
  tindre::testing::PtyOptions options;
  options.workingDirectory = std::filesystem::temp_directory_path();
  options.holdsAnswers = state.range(0) == 1;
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
BENCHMARK(BM_ExecToTitle)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->ArgName("silent")
    ->Arg(0)
    ->Arg(1);

}  // namespace

BENCHMARK_MAIN();
