/*
 * Times numberFromText on short field entries, an exponent form, a hexadecimal form and a text of
 * kScanLimit characters. Each benchmark hands its text to one shared loop, which converts it again
 * on every pass.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/aborting_ending.h"
#include "services/number_from_text.h"

namespace {

void convert(benchmark::State& state, std::string_view text) {
  rp::bench::AbortingEnding ending;
  for (auto _ : state) {
    std::string_view input = text;
    // Makes the compiler treat the text as unknown, so a constant such as 45 cannot be converted
    // ahead of the loop.
    benchmark::DoNotOptimize(input);
    benchmark::DoNotOptimize(rp::numberFromText(input, ending));
  }
}

void BM_NumberFromText_LegField(benchmark::State& state) { convert(state, "45"); }
void BM_NumberFromText_MinutesField(benchmark::State& state) { convert(state, "2130"); }
void BM_NumberFromText_LeadingZeroField(benchmark::State& state) { convert(state, "0720"); }
void BM_NumberFromText_Exponent(benchmark::State& state) {
  convert(state, "-1.7976931348623157E308");
}
void BM_NumberFromText_Hexadecimal(benchmark::State& state) { convert(state, "&HFFFF&"); }

// A whole scan's worth: 255 characters of digits and blanks, one point.
void BM_NumberFromText_FullScan(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < rp::kScanLimit; ++i) {
    // The text starts 1234 6789 2345, and index 40 takes the point in place of a 5.
    text.push_back(i == 40 ? '.' : i % 5 == 4 ? ' ' : static_cast<char>('1' + i % 9));
  }
  convert(state, text);
}

BENCHMARK(BM_NumberFromText_LegField);
BENCHMARK(BM_NumberFromText_MinutesField);
BENCHMARK(BM_NumberFromText_LeadingZeroField);
BENCHMARK(BM_NumberFromText_Exponent);
BENCHMARK(BM_NumberFromText_Hexadecimal);
BENCHMARK(BM_NumberFromText_FullScan);

}  // namespace
