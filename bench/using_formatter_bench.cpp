#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "bench/aborting_ending.h"
#include "services/using_formatter.h"
#include "trip/trip_table.h"

namespace rp {
namespace {

// Takes every byte and keeps only a count, so the formatter alone is timed.
class NullChannel : public OutputChannel {
 public:
  int column() const override { return 0; }
  int width() const override { return 255; }
  void lineEnd() override { ++lineEnds; }
  void putChar(std::uint8_t byte) override { bytes += byte; }
  void putText(std::string_view text) override { bytes += text.size(); }
  std::uint64_t bytes = 0;
  std::uint64_t lineEnds = 0;
};

void BM_ReportLine(benchmark::State& state) {
  bench::AbortingEnding ending;
  NullChannel channel;
  UsingFormatter formatter(ending);
  const std::string_view degree = "\xF8";
  for (auto _ : state) {
    formatter.begin(channel, kReportTemplate);
    formatter.addNumber(2.0F);
    formatter.addNumber(41.0F);
    formatter.addText(degree);
    formatter.addNumber(20.299999F);
    formatter.addText("'");
    formatter.addNumber(69.0F);
    formatter.addText(degree);
    formatter.addNumber(50.15F);
    formatter.addText("'");
    formatter.addNumber(47.47419F);
    formatter.addNumber(87.246582F);
    formatter.addNumber(146.745667F);
    formatter.addText(degree);
    formatter.endLine();
  }
  benchmark::DoNotOptimize(channel.bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportLine);

// A line through the trip table, from a slot.
void BM_TripLine(benchmark::State& state, int leg, const LegSlot& slot) {
  bench::AbortingEnding ending;
  NullChannel channel;
  LegTable table;
  table[leg] = slot;
  for (auto _ : state) {
    tripLine(channel, table, leg, kScreenDegreeMark, ending);
  }
  benchmark::DoNotOptimize(channel.bytes);
  state.SetItemsProcessed(state.iterations());
}

LegSlot everyField(float value) {
  return LegSlot{value, value, value, value, value, value, value, value, value};
}

// The same line as BM_ReportLine.
BENCHMARK_CAPTURE(BM_TripLine, OfALeg, 2,
                  LegSlot{41.0F, 20.299999F, 41.338333F, 69.0F, 50.15F, 69.835831F, 47.47419F,
                          87.246582F, 146.745667F});
// Wide values take the longest road: the exponent form of 3e38.
BENCHMARK_CAPTURE(BM_TripLine, OfLargestNumbers, 0, everyField(3e38F));
// Denormals carry the longest exact expansions.
BENCHMARK_CAPTURE(BM_TripLine, OfSmallestNumbers, 0, everyField(1.4e-45F));

}  // namespace
}  // namespace rp
