// The whole table's --show --json (32,767 records of a 1 MiB image of varied bytes) read as a
// palette: the fast way the common shape takes, the thorough reader that takes every JSON, and
// the library parsing the whole file into one document (as before the reader took one record at a
// time), each over the same text.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "palette/palette_file.h"
#include "palette/palette_json.h"

namespace {

const std::string& wholeTable() {
  static const std::string text = [] {
    std::vector<tindre::ShownRecord> records;
    std::uint32_t state = 12345;
    for (int creature = 1; creature <= 32767; ++creature) {
      tindre::ShownRecord record{static_cast<std::int16_t>(creature), 44357 + 8 * (creature - 1),
                                 {}, false};
      for (std::uint8_t& byte : record.bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
      }
      records.push_back(record);
    }
    return tindre::PaletteJson::write(records, "image.rom");
  }();
  return text;
}

void read(benchmark::State& state, tindre::PaletteReading (*reader)(std::string_view)) {
  const std::string& text = wholeTable();
  for (auto _ : state) {
    auto reading = reader(text);
    if (!std::holds_alternative<tindre::PaletteContent>(reading)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(reading);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void fastWay(benchmark::State& state) {
  read(state, [](std::string_view text) { return tindre::PaletteFile::read(text); });
}
BENCHMARK(fastWay)->Unit(benchmark::kMillisecond);

void thoroughReader(benchmark::State& state) {
  read(state, tindre::PaletteJson::readThoroughly);
}
BENCHMARK(thoroughReader)->Unit(benchmark::kMillisecond);

void wholeDocument(benchmark::State& state) {
  const std::string& text = wholeTable();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(wholeDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
