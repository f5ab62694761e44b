#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml_library.h"

namespace rp {

inline constexpr std::string_view kGpx10Namespace = "http://www.topografix.com/GPX/1/0";
inline constexpr std::string_view kGpx11Namespace = "http://www.topografix.com/GPX/1/1";
// Slot 0 and legs 1 to 50.
inline constexpr std::size_t kRoutePointLimit = 51;

// One point of the route, as the file writes it.
struct GpxPoint {
  std::string latitude;  // the attribute's text, exactly
  std::string longitude;
  double latitudeDegrees = 0;   // north positive
  double longitudeDegrees = 0;  // east positive
  std::string name;             // empty when the point has none
  std::string magvar;           // its <magvar>, the variation there; empty when none
};

// Where the trip's points come from.
enum class GpxSource { kRoute, kWaypoints, kNothing };

// The route's points from now on: an existing point kept as it is, an
// existing point given a new position (its name, time, symbol and
// extensions stay), or a new point.
struct PlannedPoint {
  std::optional<std::size_t> existing;
  std::optional<std::string> latitude;   // decimal degrees, north positive
  std::optional<std::string> longitude;  // decimal degrees, east positive
};

// A GPX 1.0 or 1.1 document kept whole in memory: a route is read from it
// and written back into it, and everything else in the file (other routes,
// waypoints, tracks, metadata, namespaces, extensions, comments) stays as
// it was.
class GpxDocument {
 public:
  struct Loaded {
    std::unique_ptr<GpxDocument> document;
    std::string refusal;  // why the bytes are not taken, when there is no document
  };

  // `source` names the bytes in messages ("plan.gpx", "standard input").
  // Without a route name the first route is taken, else the waypoints.
  static Loaded load(const XmlCalls& xml, std::string_view bytes, std::string_view source,
                     const std::optional<std::string>& routeName);
  // A new GPX 1.1 document whose route, once it has points, has this name.
  static std::unique_ptr<GpxDocument> create(const XmlCalls& xml, std::string_view routeName);

  ~GpxDocument();
  GpxDocument(const GpxDocument&) = delete;
  GpxDocument& operator=(const GpxDocument&) = delete;

  GpxSource source() const { return source_; }
  // "1.0" or "1.1".
  std::string_view version() const;
  const std::string& routeName() const { return routeName_; }
  const std::vector<GpxPoint>& points() const { return points_; }

  // Makes the route's points these, in this order; points left out go.
  // The first time on waypoints, a new route holding them is made and the
  // waypoints stay. New points get a unique name, unless `names` (by
  // place, UTF-8) gives one; an existing point given a name has it from now.
  void setPoints(const std::vector<PlannedPoint>& planned,
                 const std::vector<std::optional<std::string>>& names = {});

  // The text of an element in the route's extensions, by namespace and
  // local name.
  std::optional<std::string> routeExtension(std::string_view namespaceUri,
                                            std::string_view localName) const;
  // Sets it, adding the element, the extensions and the namespace's
  // declaration (with this prefix, if it is free) as needed.
  void setRouteExtension(std::string_view namespaceUri, std::string_view prefix,
                         std::string_view localName, std::string_view value);
  // The same for a point of the route (from 0, as points() has them); a
  // value of nothing takes the element out. Setting needs a route.
  std::optional<std::string> pointExtension(std::size_t point, std::string_view namespaceUri,
                                            std::string_view localName) const;
  void setPointExtension(std::size_t point, std::string_view namespaceUri, std::string_view prefix,
                         std::string_view localName, std::optional<std::string_view> value);

  // The document as file bytes, in its own version and encoding (UTF-8 when
  // its own would not read back); nothing when the library cannot write a
  // document that reads back.
  std::optional<std::string> serialize() const;

 private:
  GpxDocument(const XmlCalls& xml, xmlDocPtr doc);
  // With the route, or the document alone (its root a GPX of a version).
  static Loaded read(const XmlCalls& xml, std::string_view bytes, std::string_view source,
                     const std::optional<std::string>& routeName, bool withRoute);

  bool isGpx(const xmlNode* node, std::string_view localName) const;
  xmlNsPtr gpxNamespace() const;
  xmlNodePtr newGpxElement(std::string_view localName, std::string_view text = {});
  void ensureRoute();
  std::string uniquePointName(std::size_t leg) const;
  void setPointName(xmlNodePtr point, std::string_view name);
  void readPoints();
  std::optional<std::string> serializeIn(const char* encoding) const;
  std::optional<std::string> extensionOf(xmlNodePtr owner, std::string_view namespaceUri,
                                         std::string_view localName) const;
  void setExtensionOf(xmlNodePtr owner, std::string_view namespaceUri, std::string_view prefix,
                      std::string_view localName, std::optional<std::string_view> value);

  const XmlCalls& xml_;
  xmlDocPtr doc_;
  xmlNodePtr root_ = nullptr;
  std::string namespace_;  // the document's GPX namespace; empty for none
  bool version10_ = false;
  bool created_ = false;
  GpxSource source_ = GpxSource::kNothing;
  xmlNodePtr route_ = nullptr;
  std::vector<xmlNodePtr> pointNodes_;
  std::vector<GpxPoint> points_;
  std::string routeName_;
};

// A coordinate in xsd:decimal form (optional sign, digits, optional point
// and digits; no exponent, no blanks inside), surrounding XML blanks
// allowed.
std::optional<double> gpxDecimal(std::string_view text);

// Whether the bytes are UTF-8 with no overlong form, surrogate or code
// point past U+10FFFF; `where` gets the offset of the first bad byte.
bool validUtf8(std::string_view bytes, std::size_t& where);

}  // namespace rp
