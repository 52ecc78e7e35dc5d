// Bytes the tool sends to the terminal until its first screen (the title and the file name prompt,
// cursor shown) stands, at each colour depth.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/pty_runner.h"

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

void firstScreen(benchmark::State& state, Variables environment, std::string option) {
  tindre::testing::PtyOptions options;
  options.workingDirectory = std::filesystem::temp_directory_path();
  options.environment = std::move(environment);
  std::vector<std::string> argv{TINDRE_BINARY};
  if (!option.empty()) argv.push_back(option);
  std::size_t bytes = 0;
  for (auto _ : state) {
    tindre::testing::PtyProcess tool(argv, options);
    // Read from the bytes: libvterm does not know the Linux console's palette sequences.
    const auto drawn = [&tool](const tindre::testing::VtermScreen&) {
      const std::string& out = tool.transcript();
      const std::size_t prompt = out.find("name?:");
      return prompt != std::string::npos && out.find("\x1b[?25h", prompt) != std::string::npos;
    };
    if (!tool.waitFor(drawn)) state.SkipWithError("the first screen never came");
    bytes = tool.transcript().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK_CAPTURE(firstScreen, trueColour, Variables{}, "");
BENCHMARK_CAPTURE(firstScreen, palette256, Variables{}, "--colours=256");
BENCHMARK_CAPTURE(firstScreen, basic16, Variables{}, "--colours=16");
BENCHMARK_CAPTURE(firstScreen, none, Variables{}, "--colours=none");
BENCHMARK_CAPTURE(firstScreen, linuxConsole, (Variables{{"TERM", "linux"}, {"COLORTERM", ""}}), "");
BENCHMARK_CAPTURE(firstScreen, gnuScreen, (Variables{{"TERM", "screen"}, {"COLORTERM", ""}}), "");

}  // namespace

BENCHMARK_MAIN();
