#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "services/answers.h"
#include "services/console.h"
#include "services/ending_interface.h"
#include "services/pager.h"
#include "services/printer_channel.h"
#include "trip/arithmetic.h"
#include "trip/leg_entry.h"
#include "trip/leg_table.h"
#include "trip/plan_table.h"
#include "trip/trip_editor.h"
#include "trip/trip_keeping.h"

namespace rp {

inline constexpr std::string_view kLegPrompt = "leg:";
inline constexpr std::string_view kEditPrompt = "Edit data (y/n)";
inline constexpr std::string_view kPrintoutPrompt = "Printout (y/n)";
inline constexpr std::string_view kTitlePrompt = "Trip Title : ";
inline constexpr std::string_view kAnotherRunPrompt =
    "Another run: Edit data, Delete all prior data, or Quit (e/d/q)";
inline constexpr std::string_view kPrinterName = "lpt1:";
inline constexpr int kPrinterChannelNumber = 1;

// The whole interactive life of the program: banner, entry of legs, the
// trip table, and the edit, printout and another-run questions. Owns the
// trip's data for the run.
class TripDialogue {
 public:
  TripDialogue(Console& console, Answers& answers, ChannelTable& channels, Arithmetic& arithmetic,
               ProgramEnding& ending, PositionForm form = PositionForm::kFixed,
               const PassagePlan* plan = nullptr, TimeZone* zone = nullptr);

  // Returns only after the user answers Q to the another-run question.
  void run();

  // The legs of a route, in place before the dialogue starts.
  void startWith(const LegTable& table) { table_ = table; }
  // The same with which point each slot is and its name (a route file's).
  void startWith(const LegTable& table, const PointTags& tags) {
    table_ = table;
    tags_ = tags;
  }
  // Told after every change of the trip; what it has to say is written on
  // the next line.
  void keepTripWith(TripKeeper& keeper) { keeper_ = &keeper; }
  // The world run's table goes through the pager, which stops it at each
  // screenful at a terminal.
  void pageTablesWith(Pager& pager) { pager_ = &pager; }
  // Lines shown under the banner, in its last blank line and below it, at
  // the start of the run (what a route-file run opened).
  void startWithLines(std::vector<Text> lines) { startLines_ = std::move(lines); }
  // Delete all asks first, naming the file whose points would go.
  void confirmDeleteOf(Text fileName) { deleteConfirmedFor_ = std::move(fileName); }

  const LegTable& legs() const { return table_; }
  int legCount() const { return legCount_; }

 private:
  enum class State {
    LegPrompt,
    Compute,
    ShowTable,
    EditQuestion,
    PrintoutQuestion,
    Printout,
    AnotherRun,
    Quit
  };

  void start();
  State legPrompt();
  State compute();
  State showTable();
  State editQuestion();
  State printoutQuestion();
  State printout();
  State anotherRun();
  void tripChanged();
  // The world run's trip as an edit sees it, and back.
  TripState tripState() const;
  void takeState(const TripState& state);
  // A change of the world run's trip, into its history.
  void recordChange();
  bool deleteConfirmed();
  void printTable();

  Console& console_;
  Answers& answers_;
  ChannelTable& channels_;
  Arithmetic& arithmetic_;
  ProgramEnding& ending_;
  PositionForm form_;
  // The passage plan of the world run and the zone its times are shown in;
  // its columns are worked out with the legs.
  std::optional<PassagePlan> plan_;
  TimeZone* zone_;
  std::optional<PlanColumns> columns_;
  LegTable table_{};
  LegEntry entry_;
  PointTags tags_{};
  TripEditor editor_;
  TripKeeper* keeper_ = nullptr;
  Pager* pager_ = nullptr;
  std::vector<Text> startLines_;
  std::optional<Text> deleteConfirmedFor_;
  int legCount_ = 0;
  // kDegreesToRadians: set once at start-up, read by every computation.
  float degreesToRadians_ = 0.0F;
};

}  // namespace rp
