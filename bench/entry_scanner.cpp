// The scanner reading typed numbers as Single, against strtod and a float cast on the same lines.

#include "console/entry_scanner.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& typedNumbers() {
  static const std::vector<std::string> numbers = {
      // Short integers, as the editor's byte prompts get them.
      "0", "7", "12", "255", "-3", "32767",
      // Decimals.
      "3.14159", "0.5", "-12.75", "255.5", "1234.5678",
      // Exponents.
      "1E5", "2.5E-3", "6.02E23", "-1.5E-30", "3.4E38",
      // 18 significant digits and more.
      "1234567890123456789", "3.14159265358979323846", "0.000123456789012345678901",
      "-98765432109876543210.123456789"};
  return numbers;
}

void scannerSingle(benchmark::State& state) {
  const auto& numbers = typedNumbers();
  for (auto _ : state) {
    for (const std::string& number : numbers) {
      const auto scanned = tindre::EntryScanner::scanNumber(number, 0, tindre::ItemKind::Single);
      benchmark::DoNotOptimize(scanned);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(numbers.size()));
}
BENCHMARK(scannerSingle);

void strtodFloat(benchmark::State& state) {
  const auto& numbers = typedNumbers();
  for (auto _ : state) {
    for (const std::string& number : numbers) {
      char* end = nullptr;
      const float value = static_cast<float>(std::strtod(number.c_str(), &end));
      benchmark::DoNotOptimize(value);
      benchmark::DoNotOptimize(end);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(numbers.size()));
}
BENCHMARK(strtodFloat);

}  // namespace

BENCHMARK_MAIN();
