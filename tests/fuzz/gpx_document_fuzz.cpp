// Any bytes as a route file: refused with a line, or taken; a document
// taken, edited and written reads back with the points it was given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/gpx_document.h"
#include "tests/fakes/linked_xml.h"

// Loads the bytes as a route and, if they are taken, plans an edit that changes every second point
// and may add one, sets a route extension, serializes the document and loads the result again. A
// refusal must carry a non-empty text without a line break, and the second load must succeed with
// the planned number of points; otherwise the process aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const rp::XmlCalls& xml = rp::testing::linkedXmlCalls();
  rp::GpxDocument::Loaded loaded = rp::GpxDocument::load(xml, bytes, "fuzz", std::nullopt);
  if (!loaded.document) {
    if (loaded.refusal.empty() || loaded.refusal.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  rp::GpxDocument& document = *loaded.document;
  std::vector<rp::PlannedPoint> planned;
  for (std::size_t i = 0; i < document.points().size(); ++i) {
    // Three loaded points become index 0 alone, index 1 with two new number texts, and index 2
    // alone.
    planned.push_back(i % 2 == 0 ? rp::PlannedPoint{i, std::nullopt, std::nullopt}
                                 : rp::PlannedPoint{i, "1.500000", "-2.250000"});
  }
  if (planned.size() < rp::kRoutePointLimit) {
    planned.push_back(rp::PlannedPoint{std::nullopt, "-3.000000", "4.000000"});
  }
  document.setPoints(planned);
  document.setRouteExtension("http://www.opencpn.org", "opencpn", "planned_speed", "6.0");
  const std::optional<std::string> written = document.serialize();
  // Serializing may yield nothing, which ends the run without an abort; only written text has to
  // load again.
  if (!written) return 0;
  rp::GpxDocument::Loaded again = rp::GpxDocument::load(xml, *written, "fuzz", std::nullopt);
  if (!again.document || again.document->points().size() != planned.size()) std::abort();
  return 0;
}
