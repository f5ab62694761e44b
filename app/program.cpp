#include "app/program.h"

#include <optional>

#include "app/route_plan.h"
#include "services/console.h"
#include "services/pager.h"
#include "services/printer_channel.h"
#include "services/program_end.h"
#include "services/prompted_input.h"
#include "trip/arithmetic.h"
#include "trip/trip_dialogue.h"
#include "trip/trip_keeping.h"

namespace rp {

namespace {

// The plan's options and a route file are the world run's: they bring it.
bool worldRun(const Settings& settings, const RouteStart* route) {
  return settings.world || settings.planned() || route != nullptr;
}

// Everything of one run, built in the order the parts need each other. The
// end is built first and only bound to the console, its screen and the
// channel table, so that every part below can end the program through it.
class Program {
 public:
  Program(const PlatformRoles& roles, const Settings& settings, const PassagePlan& plan,
          TimeZone& zone, TripFiles* files, RouteStart* route)
      : handles_(roles.handles),
        files_(files),
        route_(route),
        plan_(plan),
        zone_(zone),
        settings_(settings),
        end_(console_, screen_, roles.keyboard, roles.handles, roles.process, channels_),
        screen_(roles.screen, end_),
        console_(screen_, roles.tone, roles.handles),
        printoutEnding_(end_),
        // A failed printout ends the default run; the world run tells it
        // and goes on.
        channels_(roles.devices,
                  worldRun(settings, route) ? static_cast<ProgramEnding&>(printoutEnding_) : end_),
        input_(console_, screen_, roles.keyboard, roles.handles, end_),
        pager_(console_, screen_, roles.keyboard, roles.handles, end_),
        arithmetic_(end_),
        world_(worldRun(settings, route)),
        dialogue_(console_, input_, channels_, arithmetic_, end_,
                  world_ ? PositionForm::kWorld : PositionForm::kFixed, &plan_, &zone_) {}

  [[noreturn]] void run() {
    end_.startUp();
    if (world_) dialogue_.pageTablesWith(pager_);
    keepTrip();
    dialogue_.run();
    end_.quitProgram();
  }

 private:
  // The route file keeps the trip; a run at the keyboard keeps it as the
  // last trip too, unless the last trip is its route file.
  void keepTrip() {
    if (files_ == nullptr) {
      return;
    }
    const SlotPositions& positions =
        world_ ? static_cast<const SlotPositions&>(worldForm_) : fixed_;
    TripKeeper* keeper = nullptr;
    if (route_ != nullptr) {
      // Its points were checked when the file was opened: each is taken.
      LegTable route{};
      loadRoute(*route_->document, route, arithmetic_);
      if (route_->last) {
        loadLegsPastGap(*route_->document, route, arithmetic_);
      }
      const PointTags tags = routeTags(*route_->document);
      dialogue_.startWith(route, tags);
      routeKeeper_.emplace(route_->document, *files_->xml.calls(), *route_->file, positions,
                           route_->name, settings_.routeName);
      routeKeeper_->loaded(route);
      // A speed or departure given for the route is the route's from now
      // on, in the file as OpenCPN keeps it; the last trip keeps the whole
      // plan. A note of a failed save waits for the next change, which
      // tries again.
      bool planChanged = false;
      if (route_->last) {
        routeKeeper_->keepLegsPastGap();
        planChanged = writeKeptPlan(*route_->document, plan_);
      } else {
        planChanged = writeRoutePlan(*route_->document, settings_, plan_);
      }
      if (planChanged && route_->file->existed()) {
        routeKeeper_->tripChanged(route, tags);
      }
      keeper = &*routeKeeper_;
      // What was opened is said at a terminal; piped output keeps its bytes.
      if (handles_.outputIsConsole()) {
        std::vector<Text> lines = {startLine(*route_)};
        if (!route_->historyKept) {
          lines.push_back(noHistoryLine(*route_));
        }
        dialogue_.startWithLines(std::move(lines));
      }
      // The file on disk follows every change: Delete all asks first.
      if (!route_->last) {
        dialogue_.confirmDeleteOf(consoleText(route_->name));
      }
    }
    if (handles_.inputIsKeyboard() && (route_ == nullptr || !route_->last)) {
      lastKeeper_.emplace(files_->files, files_->xml, positions,
                          route_ != nullptr ? route_->document->routeName() : "Last trip",
                          [this](GpxDocument& document) { writeKeptPlan(document, plan_); });
      if (keeper != nullptr) {
        both_.emplace(*keeper, *lastKeeper_);
        keeper = &*both_;
      } else {
        keeper = &*lastKeeper_;
      }
    }
    if (keeper != nullptr) {
      dialogue_.keepTripWith(*keeper);
    }
  }

  StdHandles& handles_;
  TripFiles* files_;
  RouteStart* route_;
  FixedFormPositions fixed_;
  WorldFormPositions worldForm_;
  std::optional<RouteFileKeeper> routeKeeper_;
  std::optional<LastTripKeeper> lastKeeper_;
  std::optional<KeepBoth> both_;
  PassagePlan plan_;
  TimeZone& zone_;
  const Settings& settings_;
  ProgramEnd end_;
  ScreenModel screen_;
  Console console_;
  PrintoutEnding printoutEnding_;
  ChannelTable channels_;
  PromptedInput input_;
  Pager pager_;
  Arithmetic arithmetic_;
  bool world_;
  TripDialogue dialogue_;
};

// The default run asks no zone anything.
class NoTimeZone : public TimeZone {
 public:
  std::optional<Offset> offsetAt(std::int64_t) override { return std::nullopt; }
};

}  // namespace

void runProgram(const PlatformRoles& roles, const Settings& settings) {
  NoTimeZone noZone;
  runProgram(roles, settings, PassagePlan{}, noZone);
}

void runProgram(const PlatformRoles& roles, const Settings& settings, const PassagePlan& plan,
                TimeZone& zone, TripFiles* files, RouteStart* route) {
  Program program(roles, settings, plan, zone, files, route);
  program.run();
}

}  // namespace rp
