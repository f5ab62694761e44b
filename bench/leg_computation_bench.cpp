/*
 * Times one pass of the leg computation over a filled table. The trip is built once through the
 * same Arithmetic that the computation uses, and its positions are set before the clock starts.
 * Each pass then recomputes the same table in place.
 */
#include <benchmark/benchmark.h>

#include "bench/aborting_ending.h"
#include "trip/arithmetic.h"
#include "trip/leg_computation.h"
#include "trip/leg_table.h"

namespace {

constexpr rp::FailureLocation kBenchSite{0xFFFF, 0xFFFF};

// A coastal passage of 50 legs zig-zagging north-east from 41 30 N 71 00 W.
rp::LegTable coastalTrip(rp::Arithmetic& arithmetic) {
  rp::LegTable table;
  for (int leg = 0; leg <= rp::kLastLeg; ++leg) {
    rp::LegSlot& slot = table[leg];
    slot.latDegrees = static_cast<float>(41 + leg / 20);
    // The remainder keeps the hundredths of a minute below 6000, so minutes stay under 60: leg 9
    // gives 6633, then 633, thus 6.33.
    slot.latMinutes =
        arithmetic.store(arithmetic.divide((leg * 737) % 6000, 100, kBenchSite), kBenchSite);
    slot.latitude = arithmetic.store(
        arithmetic.add(slot.latDegrees, arithmetic.divide(slot.latMinutes, 60, kBenchSite),
                       kBenchSite),
        kBenchSite);
    slot.lonDegrees = static_cast<float>(71 - leg / 10);
    slot.lonMinutes =
        arithmetic.store(arithmetic.divide((leg * 1913) % 6000, 100, kBenchSite), kBenchSite);
    slot.longitude = arithmetic.store(
        arithmetic.add(slot.lonDegrees, arithmetic.divide(slot.lonMinutes, 60, kBenchSite),
                       kBenchSite),
        kBenchSite);
  }
  return table;
}

void BM_ComputeFiftyLegs(benchmark::State& state) {
  rp::bench::AbortingEnding ending;
  rp::Arithmetic arithmetic(ending);
  const float degreesToRadians = rp::degreesToRadians(arithmetic);
  rp::LegTable table = coastalTrip(arithmetic);
  for (auto _ : state) {
    rp::computeLegs(table, rp::kLastLeg, degreesToRadians, arithmetic);
    benchmark::DoNotOptimize(table);
    benchmark::ClobberMemory();
  }
  // Slots 0 to kLastLeg are the ends of kLastLeg legs, so the rate reads as legs per second.
  state.SetItemsProcessed(state.iterations() * rp::kLastLeg);
}
BENCHMARK(BM_ComputeFiftyLegs);

}  // namespace
