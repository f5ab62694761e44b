#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/route_files.h"
#include "platform/xml_library.h"
#include "services/gpx_document.h"
#include "services/text.h"
#include "trip/arithmetic.h"
#include "trip/leg_table.h"
#include "trip/trip_edits.h"

namespace rp {

// Decimal degrees by the convention of charts and GPX: north and east
// positive.
struct ChartDegrees {
  double north = 0.0;
  double east = 0.0;
  // The letters a position was typed with where its degrees cannot tell
  // them (a latitude of 0 typed S, a longitude of 0 typed W, of 180 typed
  // E), the latitude's then the longitude's ("NE"); empty where they can.
  std::string hemispheres;
};

// How a run's slots hold positions: which slots make up the trip, and the
// position of a slot in chart degrees.
class SlotPositions {
 public:
  virtual ~SlotPositions() = default;
  // How many slots, from 0, the route holds: none for a trip with nothing
  // entered.
  virtual int routeLength(const LegTable& table) const = 0;
  // Nothing when the slot holds no position a chart can (a latitude past
  // 90 degrees).
  virtual std::optional<ChartDegrees> degreesOf(const LegSlot& slot) const = 0;
  // Whether anything was typed into the slot.
  virtual bool holdsPosition(const LegSlot& slot) const = 0;
};

// The slots of the default run: the trip is slot 0 and the filled slots
// after it, north and west positive.
class FixedFormPositions : public SlotPositions {
 public:
  int routeLength(const LegTable& table) const override;
  std::optional<ChartDegrees> degreesOf(const LegSlot& slot) const override;
  // A leg typed past a gap, on the equator or the meridian too.
  bool holdsPosition(const LegSlot& slot) const override;
};

// The slots of the world run: a slot is in the trip once a position was
// entered for it, on the equator too.
class WorldFormPositions : public SlotPositions {
 public:
  int routeLength(const LegTable& table) const override;
  std::optional<ChartDegrees> degreesOf(const LegSlot& slot) const override;
  bool holdsPosition(const LegSlot& slot) const override { return slot.entered; }
};

// The program's own extensions in the files it keeps: what GPX has no
// element for.
inline constexpr std::string_view kOwnNamespace = "urn:routeplotter:gpx:1";
inline constexpr std::string_view kOwnPrefix = "routeplotter";
// A point's letters of ChartDegrees::hemispheres, read back where its
// degrees still stand on 0 or 180.
inline constexpr std::string_view kHemispheresElement = "hemispheres";

// The legs typed after the route's end, past a gap (the default run takes
// leg 5 with leg 3 empty): "5,41.250000,-71.000000 7,...", blank when none.
// A GPX route has no gaps, so the last trip keeps them in its route's
// extensions.
std::string legsPastGapText(const LegTable& table, const SlotPositions& positions);
// Stores the legs of the document's legs-past-gap extension into their
// slots, as if typed in the world run; one that names a slot of the route,
// no leg, or no position is left out.
void loadLegsPastGap(const GpxDocument& document, LegTable& table, Arithmetic& arithmetic);
// Writes the extension of the table's legs past a gap into the document,
// when there are any or the document had some.
void keepLegsPastGap(GpxDocument& document, const LegTable& table, const SlotPositions& positions);

// The world run's text of a point, to the hundredth of a minute:
// "41 30.00N 071 00.00W".
Text worldTextOf(double north, double east);

// The world run's text of a point of the document, with the letters it was
// typed with where it keeps them.
Text pointTextOf(const GpxDocument& document, std::size_t point);

// The number of the first point (from 1) that the world run would not take
// as typed; nothing when it takes them all.
std::optional<std::size_t> untypeablePoint(const GpxDocument& document);

// Stores the document's points into slots 0, 1, ... as if each had been
// typed in the world run, to the hundredth of a minute. Nothing when all
// are stored, else the number of the point (from 1) that cannot be.
std::optional<std::size_t> loadRoute(const GpxDocument& document, LegTable& table,
                                     Arithmetic& arithmetic);
// The document's points as the trip's: point i is id i, with its name.
PointTags routeTags(const GpxDocument& document);

// Told after every change of the trip: a leg stored, the trip cleared.
class TripKeeper {
 public:
  virtual ~TripKeeper() = default;
  // A line for the user when the trip could not be kept, else nothing.
  virtual std::optional<Text> tripChanged(const LegTable& table) = 0;
  // The same with which point each slot is and its name; a keeper of
  // positions alone takes the table.
  virtual std::optional<Text> tripChanged(const LegTable& table, const PointTags& tags) {
    (void)tags;
    return tripChanged(table);
  }
};

// Whether two slots hold the same position, bit for bit.
bool samePosition(const LegSlot& a, const LegSlot& b);
bool samePositions(const LegTable& a, const LegTable& b);

// A file or route name for a line on the console: control bytes are not
// written, and a character beyond ASCII (whose byte the console's code page
// shows as another glyph) is a '?'.
Text consoleText(std::string_view text);

// Chart degrees as GPX writes them: six decimals (a tenth of a metre), in
// every locale; a longitude of 180 east is written -180, as the schema has
// it.
std::string gpxLatitude(double north);
std::string gpxLongitude(double east);

// The route of a route file: its points are the trip's slots from 0, saved
// into the file after every change, everything else in the file kept. A
// point keeps its name, time and extensions wherever an edit moves it, by
// its id; one that an undo brings back after it was taken out is read again
// from the document as it stood before the first point went.
class RouteFileKeeper : public TripKeeper {
 public:
  // `name` is the file as the user named it, for the note of a failed save;
  // `routeName` the route chosen when it was opened. The document may be
  // replaced by a new reading.
  RouteFileKeeper(std::unique_ptr<GpxDocument>& document, const XmlCalls& xml, RouteFile& file,
                  const SlotPositions& positions, std::string name,
                  std::optional<std::string> routeName = std::nullopt);

  // The slots the route was loaded into, as loaded: a slot left as it was
  // keeps its point's coordinates exactly as the file writes them. Point i
  // is id i.
  void loaded(const LegTable& table);
  // The file is the last trip: the legs past a gap are kept with the route.
  void keepLegsPastGap() { legsPastGap_ = true; }

  // Slot i stands for the point in the route's place i.
  std::optional<Text> tripChanged(const LegTable& table) override;
  std::optional<Text> tripChanged(const LegTable& table, const PointTags& tags) override;

 private:
  struct KeptPoint {
    int id = -1;
    LegSlot slot;  // as its coordinates were last written
    Text name;     // as last read or written, in the console's code page
  };
  // Whether the trip leaves out a point of the file that the document holds.
  bool takesOut(const PointTags& tags, int length) const;
  // Whether it holds a point of the file that the document no longer has.
  bool bringsBack(const PointTags& tags, int length) const;

  std::unique_ptr<GpxDocument>& document_;
  const XmlCalls& xml_;
  RouteFile& file_;
  const SlotPositions& positions_;
  std::string name_;
  std::optional<std::string> routeName_;
  std::vector<KeptPoint> points_;  // the route's points now, in order
  std::vector<KeptPoint> opened_;  // as the run opened them
  // The document and its points before the first change that took out a
  // point of the file: they hold every one.
  std::optional<std::string> whole_;
  std::vector<KeptPoint> wholePoints_;
  std::optional<std::string> saved_;  // the file's bytes, when it has any
  int nextOwnId_ = -2;                // for points told by place alone
  bool legsPastGap_ = false;
};

// The last trip, kept in the user's state folder: a GPX 1.1 file of the
// trip alone, written the same way. Nothing is ever said about it.
class LastTripKeeper : public TripKeeper {
 public:
  // Writes what the run keeps beyond the points (its passage plan) into
  // each new document.
  using Extras = std::function<void(GpxDocument&)>;

  LastTripKeeper(RouteFiles& files, XmlLibrary& xml, const SlotPositions& positions,
                 std::string routeName, Extras extras = {});
  std::optional<Text> tripChanged(const LegTable& table) override;
  // The world run's trip keeps the names typed; a point without one has an
  // empty name, so that --last shows no name the sailor did not give.
  std::optional<Text> tripChanged(const LegTable& table, const PointTags& tags) override;

 private:
  RouteFiles& files_;
  XmlLibrary& xml_;
  std::vector<std::optional<std::string>> names_;
  const SlotPositions& positions_;
  std::string routeName_;
  Extras extras_;
  std::optional<std::string> kept_;
};

// Both, the route file's note told.
class KeepBoth : public TripKeeper {
 public:
  KeepBoth(TripKeeper& first, TripKeeper& second) : first_(first), second_(second) {}
  std::optional<Text> tripChanged(const LegTable& table) override {
    std::optional<Text> note = first_.tripChanged(table);
    second_.tripChanged(table);
    return note;
  }
  std::optional<Text> tripChanged(const LegTable& table, const PointTags& tags) override {
    std::optional<Text> note = first_.tripChanged(table, tags);
    second_.tripChanged(table, tags);
    return note;
  }

 private:
  TripKeeper& first_;
  TripKeeper& second_;
};

}  // namespace rp
