/*
 * Times a route file's two ways through the program: from GPX text into the leg table, and from a
 * changed table back to GPX. Both benchmarks start from the same generated text and share one XML
 * library. Loading works on text in memory, while saving first puts a real file in a folder of its
 * own and opens it through the route files. An unexpected result in a timed loop aborts the run,
 * so no figure comes from a failed pass.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/aborting_ending.h"
#include "platform/linux/route_files.h"
#include "platform/linux/xml_library.h"
#include "services/gpx_document.h"
#include "trip/arithmetic.h"
#include "trip/trip_keeping.h"
#include "trip/world_position.h"

namespace {

// A route of 51 points as a chart plotter writes it: a name, a time, a
// symbol and an extension on every point.
std::string fiftyOnePoints() {
  std::string file =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
      "xmlns:opencpn=\"http://www.opencpn.org\" version=\"1.1\" creator=\"OpenCPN\">\n"
      "  <rte>\n    <name>Coastal</name>\n";
  // Both ends count, so names run from 001 to 051. The hour wraps at 24 to stay a valid time: leg
  // 25 gives T01.
  for (int leg = 0; leg <= rp::kLastLeg; ++leg) {
    char point[512];
    std::snprintf(point, sizeof point,
                  "    <rtept lat=\"%.9f\" lon=\"%.9f\">\n"
                  "      <time>2026-06-01T%02d:00:00Z</time>\n      <name>%03d</name>\n"
                  "      <sym>diamond</sym>\n      <extensions>\n"
                  "        <opencpn:auto_name>1</opencpn:auto_name>\n      </extensions>\n"
                  "    </rtept>\n",
                  41.5 + leg * 0.0123, -71.0 + leg * 0.0191, leg % 24, leg + 1);
    file += point;
  }
  return file + "  </rte>\n</gpx>\n";
}

const rp::XmlCalls& xml() {
  // Built at the first call and kept until the process ends, so the reference handed out stays
  // good for both benchmarks.
  static rp::LinuxXmlLibrary library;
  const rp::XmlCalls* calls = library.calls();
  if (calls == nullptr) {
    std::abort();
  }
  return *calls;
}

// Read, checked and put in the leg table, as a run on a route file starts.
void BM_LoadRouteOf51Points(benchmark::State& state) {
  const std::string file = fiftyOnePoints();
  rp::bench::AbortingEnding ending;
  rp::Arithmetic arithmetic(ending);
  for (auto _ : state) {
    rp::GpxDocument::Loaded loaded = rp::GpxDocument::load(xml(), file, "bench", std::nullopt);
    rp::LegTable table{};
    // The order matters: the document is tested first, as the two calls after it dereference it. A
    // true result from either of them counts as a failure.
    if (!loaded.document || rp::untypeablePoint(*loaded.document) ||
        rp::loadRoute(*loaded.document, table, arithmetic)) {
      std::abort();
    }
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_LoadRouteOf51Points)->Unit(benchmark::kMicrosecond);

// One leg typed again and the route saved: the document edited and written,
// then the file replaced on the disk (written, flushed, renamed, the folder
// flushed), as after every change of a run.
void BM_SaveRouteOf51Points(benchmark::State& state) {
  // The process number keeps two runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::path("/var/tmp") / ("routeplotter-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "coastal.gpx").string();
  {
    FILE* f = std::fopen(path.c_str(), "w");
    const std::string file = fiftyOnePoints();
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  rp::LinuxRouteFiles files([](std::string_view) { return std::nullopt; });
  rp::OpenedRouteFile opened = files.open(path);
  rp::GpxDocument::Loaded loaded =
      rp::GpxDocument::load(xml(), opened.file->contents(), path, std::nullopt);
  rp::bench::AbortingEnding ending;
  rp::Arithmetic arithmetic(ending);
  rp::LegTable table{};
  rp::loadRoute(*loaded.document, table, arithmetic);
  rp::WorldFormPositions positions;
  rp::RouteFileKeeper keeper(loaded.document, xml(), *opened.file, positions, path);
  // The keeper is given the table as loaded before the loop makes its first change.
  keeper.loaded(table);
  const bool disk = state.range(0) != 0;
  int turn = 0;
  for (auto _ : state) {
    // Two positions take turns, so slot 25 differs from the turn before and no pass saves an
    // unchanged route.
    const std::optional<rp::WorldPosition> position =
        rp::parseWorldPosition(turn++ % 2 == 0 ? "41 45.00N 070 30.00W" : "41 40.00N 070 35.00W");
    rp::storeWorldPosition(*position, table[25], arithmetic);
    if (disk) {
      if (keeper.tripChanged(table)) {
        std::abort();
      }
    } else {
      // The first typed position in signed degrees: 41 45.00N is 41.75, and 070 30.00W is -70.5,
      // west being negative.
      rp::PlannedPoint moved{25, rp::gpxLatitude(41.75), rp::gpxLongitude(-70.5)};
      std::vector<rp::PlannedPoint> planned;
      for (std::size_t i = 0; i < 51; ++i) {
        // The list names all 51 points by index, but only point 25 carries a position; the others
        // hold nullopt for both coordinates.
        planned.push_back(i == 25 ? moved : rp::PlannedPoint{i, std::nullopt, std::nullopt});
      }
      loaded.document->setPoints(planned);
      benchmark::DoNotOptimize(loaded.document->serialize());
    }
  }
  opened.file.reset();
  std::filesystem::remove_all(folder);
}
// Argument 0 stops at the serialized text and 1 goes on to the disk, so their difference shows the
// cost of the file. Wall time is used because waiting for a flush takes hardly any processor time.
BENCHMARK(BM_SaveRouteOf51Points)
    ->ArgName("disk")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
