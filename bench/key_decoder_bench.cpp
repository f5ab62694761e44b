#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "bench/xterm_key_strings.h"
#include "platform/linux/key_decoder.h"

namespace {

constexpr std::size_t kPiece = 256;  // what one read from the terminal takes

// The bytes fed as the terminal hands them over, every event taken out.
void decodeInPieces(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    rp::KeyDecoder decoder;
    std::size_t events = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
      decoder.feed(std::string_view(bytes).substr(at, kPiece));
      while (decoder.next()) ++events;
    }
    decoder.flushPending();
    while (decoder.next()) ++events;
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}

// Pasted garbage: Esc [ and then digits that never end, range(0) bytes of
// them. Time grows with the bytes, not with their square.
void BM_KeyDecoder_UnfinishedSequence(benchmark::State& state) {
  decodeInPieces(state, "\x1b[" + std::string(static_cast<std::size_t>(state.range(0)), '7'));
}

// Arrows, Ctrl-arrows, text and UTF-8 as a fast typist or a paste gives them.
void BM_KeyDecoder_MixedKeys(benchmark::State& state) {
  const std::string unit =
      "ab\x1b[D\x1b[1;5C\xc2\xb0"
      "12 \x1bOP\r";
  std::string bytes;
  while (bytes.size() < static_cast<std::size_t>(state.range(0))) bytes += unit;
  decodeInPieces(state, bytes);
}

// What the keyboard pays at start: a decoder made and given the key strings
// of the terminal's description.
void BM_KeyDecoder_StartWithXtermKeys(benchmark::State& state) {
  std::map<std::string, std::string, std::less<>> strings;
  for (const XtermKeyString& key : kXtermKeyStrings) strings.emplace(key.name, key.value);
  const auto lookup = [&strings](const char* name) -> const char* {
    const auto found = strings.find(std::string_view(name));
    return found == strings.end() ? nullptr : found->second.c_str();
  };
  for (auto _ : state) {
    rp::KeyDecoder decoder;
    decoder.addTerminfoKeys(lookup);
    benchmark::DoNotOptimize(decoder);
  }
}

}  // namespace

BENCHMARK(BM_KeyDecoder_StartWithXtermKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyDecoder_UnfinishedSequence)
    ->Arg(200000)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyDecoder_MixedKeys)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
