/*
 * Leads the user through entering, computing, showing and printing a trip as a state machine:
 * run() calls the handler of the current state, which returns the next one. The handlers share the
 * trip itself, held in table_, tags_ and the variations in plan_. compute() sets legCount_ and
 * columns_, which the table and the printout then read, so entry reaches them only through it. In
 * the world form a change goes first to the editor's history and then to the keeper; the other
 * form has no history, names or plan columns.
 */
#include "trip/trip_dialogue.h"

#include <array>
#include <string>

#include "services/ascii.h"
#include "trip/leg_computation.h"
#include "trip/point_names.h"
#include "trip/trip_table.h"
#include "trip/world_table.h"

namespace rp {

namespace {

struct BannerLine {
  int leadingBlanks;
  std::string_view words;
};

// kFormLinesAt and kLimitLineAt are places in this list, counted from 0, and must follow when a
// line moves. The last line must stay blank, since start() drops it when there are start lines.
constexpr std::array<BannerLine, 9> kBanner = {{
    {27, "ROUTEPLOTTER"},
    {0, ""},
    {17, "Input leg# (0 for origin) or <q> to quit"},
    {14, "Input latitude longitude in form ddmmmm ddmmmm"},
    {13, "Use exactly 6 digits for each and 1 space between"},
    {12, "(Ignore minutes decimal point and use 0's as reqd)"},
    {13, "Data may be edited by reentering leg# at any time"},
    {25, "50 legs maximum"},
    {0, ""},
}};

// The lines of the banner that tell the form of a position.
constexpr std::size_t kFormLinesAt = 3;

// The world run tells its own form in their place, in as many lines, so
// that the screen below the banner is laid out alike.
constexpr std::array<BannerLine, 3> kWorldFormLines = {{
    {13, "Input latitude longitude with N or S and E or W:"},
    {11, "41 30.00N 071 00.00W   33 51.5S 151 12.7E   41.5N 71W"},
    {12, "(blanks, degree and minute marks as you write them)"},
}};

// The world run names its commands in place of the line of the limit.
constexpr std::size_t kLimitLineAt = 7;
constexpr BannerLine kWorldLimitLine = {7,
                                        "50 legs maximum  -  ? at leg: lists insert, delete, "
                                        "reverse, undo"};

// The whole answer must match, in either case: "y" is a yes, "yes" is not. The second argument has
// to be in capitals already.
bool answered(std::string_view answer, std::string_view capital) {
  return upperCase(answer) == capital;
}

}  // namespace

// The plan is copied, so edits to its variations stay within the dialogue. Without a plan or a
// zone, compute() makes no plan columns.
TripDialogue::TripDialogue(Console& console, Answers& answers, ChannelTable& channels,
                           Arithmetic& arithmetic, ProgramEnding& ending, PositionForm form,
                           const PassagePlan* plan, TimeZone* zone)
    : console_(console),
      answers_(answers),
      channels_(channels),
      arithmetic_(arithmetic),
      ending_(ending),
      form_(form),
      plan_(plan != nullptr ? std::optional<PassagePlan>(*plan) : std::nullopt),
      zone_(zone),
      entry_(table_, answers, console, arithmetic, ending, form),
      editor_(console, entry_) {
  entry_.keepNamesIn(tags_);
}

void TripDialogue::run() {
  start();
  // The history gets the trip as it stands before the first prompt, so that even the first change
  // has a state before it.
  editor_.history().opened(tripState());
  State state = State::LegPrompt;
  while (state != State::Quit) {
    switch (state) {
      case State::LegPrompt:
        state = legPrompt();
        break;
      case State::Compute:
        state = compute();
        break;
      case State::ShowTable:
        state = showTable();
        break;
      case State::EditQuestion:
        state = editQuestion();
        break;
      case State::PrintoutQuestion:
        state = printoutQuestion();
        break;
      case State::Printout:
        state = printout();
        break;
      case State::AnotherRun:
        state = anotherRun();
        break;
      case State::Quit:
        break;
    }
  }
}

void TripDialogue::start() {
  // Worked out once here; every later compute() uses it, so start() has to run first.
  degreesToRadians_ = degreesToRadians(arithmetic_);
  console_.clearScreen();
  // The start lines take the banner's last blank line, so that "leg:"
  // stays where it is when there is one.
  const std::size_t bannerLines = kBanner.size() - (startLines_.empty() ? 0 : 1);
  for (std::size_t i = 0; i < bannerLines; ++i) {
    const bool formLine = i >= kFormLinesAt && i < kFormLinesAt + kWorldFormLines.size();
    const bool world = form_ == PositionForm::kWorld;
    const BannerLine& line = world && formLine            ? kWorldFormLines[i - kFormLinesAt]
                             : world && i == kLimitLineAt ? kWorldLimitLine
                                                          : kBanner[i];
    Text text(static_cast<std::size_t>(line.leadingBlanks), ' ');
    text += line.words;
    console_.printLine(text);
  }
  for (const Text& line : startLines_) {
    console_.printLine(line);
  }
}

TripDialogue::State TripDialogue::legPrompt() {
  const Text answer = answers_.lineInput(kLegPrompt);
  // Q ends the entry of legs and goes on to the table; the program is left only by Q at
  // anotherRun().
  if (answered(answer, "Q")) {
    return State::Compute;
  }
  if (form_ == PositionForm::kWorld) {
    // A copy for the editor to work on: the dialogue's own trip changes only through takeState().
    // When the answer is no command, the copy serves as the trip before the entry.
    TripState state = tripState();
    switch (editor_.command(answer, state)) {
      case TripEditor::Outcome::kNoCommand:
        // The answer is then taken as a leg number below.
        break;
      case TripEditor::Outcome::kUnchanged:
        return State::LegPrompt;
      case TripEditor::Outcome::kChanged:
        takeState(state);
        // Must come before tripChanged(): it may replace tags_, and the keeper is to get the tags
        // as they are afterwards.
        recordChange();
        tripChanged();
        return State::LegPrompt;
      case TripEditor::Outcome::kMoved:
        // Unlike kChanged, this takes the state over without recording it as a new change.
        takeState(state);
        tripChanged();
        return State::LegPrompt;
    }
    entry_.enterLeg(answer);
    // Comparing the trips shows whether the entry did anything; a refused entry, or the same point
    // typed again, is neither recorded nor passed to the keeper.
    if (!sameTrip(state, tripState())) {
      recordChange();
      tripChanged();
    }
    return State::LegPrompt;
  }
  // A refused leg number or position line also comes back here.
  const LegTable before = table_;
  entry_.enterLeg(answer);
  // Only positions can change in this form, so they alone are compared.
  if (!samePositions(before, table_)) {
    tripChanged();
  }
  return State::LegPrompt;
}

TripDialogue::State TripDialogue::compute() {
  if (form_ == PositionForm::kWorld) {
    legCount_ = countEnteredLegs(table_);
    computeLegs(table_, legCount_, degreesToRadians_, arithmetic_, LongitudeWay::kShortWay);
    // Dropped first, so that a plan emptied since the last run leaves no old columns behind. The
    // new ones are made after computeLegs() because they read its courses and miles.
    columns_.reset();
    if (plan_ && zone_ != nullptr && !plan_->empty()) {
      columns_.emplace(*plan_, table_, legCount_, arithmetic_, *zone_);
    }
  } else {
    legCount_ = countLegs(table_);
    computeLegs(table_, legCount_, degreesToRadians_, arithmetic_);
  }
  return State::ShowTable;
}

TripDialogue::State TripDialogue::showTable() {
  if (form_ == PositionForm::kWorld) {
    OutputChannel& out = pager_ != nullptr ? pager_->start() : console_;
    showWorldTripTable(out, table_, legCount_, ending_, columns_ ? &*columns_ : nullptr, &tags_);
  } else {
    showTripTable(console_, table_, legCount_, ending_);
  }
  return State::EditQuestion;
}

TripDialogue::State TripDialogue::editQuestion() {
  // Any answer but Y counts as no and is not asked again.
  return answered(answers_.itemInput(kEditPrompt, true), "Y") ? State::LegPrompt
                                                              : State::PrintoutQuestion;
}

TripDialogue::State TripDialogue::printoutQuestion() {
  return answered(answers_.itemInput(kPrintoutPrompt, true), "Y") ? State::Printout
                                                                  : State::AnotherRun;
}

TripDialogue::State TripDialogue::printout() {
  // Only a run whose printer channels may fail without ending it sees a
  // failed printout here; the trip is untouched by one.
  try {
    printTable();
  } catch (const PrintoutFailed& failed) {
    // The exception skips the close at the end of printTable(), so the channels are given up here
    // before the dialogue goes on.
    channels_.abandonAll();
    console_.printLine(channels_.failureLine(kPrinterName, failed.number));
  }
  return State::AnotherRun;
}

void TripDialogue::printTable() {
  // Opened before the title is asked: a printer that cannot be opened ends
  // the program before the title prompt.
  channels_.open(kPrinterName, kPrinterChannelNumber, std::nullopt, FileMode::kOutput);
  // The world run takes the title as typed, commas and quotes too.
  const Text title = form_ == PositionForm::kWorld ? harmlessName(answers_.lineInput(kTitlePrompt))
                                                   : answers_.itemInput(kTitlePrompt, false);
  OutputChannel& printer = channels_.channel(kPrinterChannelNumber);
  if (form_ == PositionForm::kWorld) {
    printWorldTripTable(printer, title, table_, legCount_, ending_, columns_ ? &*columns_ : nullptr,
                        &tags_);
  } else {
    printTripTable(printer, title, table_, legCount_, ending_);
  }
  channels_.close(kPrinterChannelNumber);
}

// E goes back to the entry with the trip as it is, D clears it first, and any other answer but Q
// is refused and the question put again.
TripDialogue::State TripDialogue::anotherRun() {
  const Text answer = answers_.itemInput(kAnotherRunPrompt, true);
  if (answered(answer, "Q")) {
    return State::Quit;
  }
  if (answered(answer, "E")) {
    return State::LegPrompt;
  }
  if (answered(answer, "D")) {
    if (!deleteConfirmed()) {
      return State::AnotherRun;
    }
    // legCount stays: the next end of entry counts again.
    clearLegs(table_, legCount_);
    // The variations of the route's points went with them.
    if (plan_) plan_->pointVariation = {};
    // Names and end marks are cleared before recordChange(), which copies the trip as it then
    // stands. The plan's speed, departure and starting variation stay for the next trip.
    if (form_ == PositionForm::kWorld) {
      tags_ = {};
      if (plan_) plan_->variationEnds = {};
      recordChange();
    }
    tripChanged();
    return State::LegPrompt;
  }
  refuseAnswer(console_);
  return State::AnotherRun;
}

bool TripDialogue::deleteConfirmed() {
  // The question is put only when there is a name to ask about; otherwise D deletes at once.
  if (!deleteConfirmedFor_) {
    return true;
  }
  // The point of departure counts as well: 3 legs make 4 points. Without it the count is 0, and
  // nothing is asked.
  const int points = table_[0].entered ? countEnteredLegs(table_) + 1 : 0;
  if (points == 0) {
    return true;
  }
  const Text question = "Delete all " + std::to_string(points) +
                        (points == 1 ? " point" : " points") + " of " + *deleteConfirmedFor_ +
                        " (y/n)";
  if (answered(answers_.itemInput(question, true), "Y")) {
    return true;
  }
  console_.printLine("Nothing deleted");
  return false;
}

// Does nothing without a keeper. Names go along only in the world form, and a note that comes back
// is shown to the user.
void TripDialogue::tripChanged() {
  if (keeper_ == nullptr) {
    return;
  }
  const std::optional<Text> note = form_ == PositionForm::kWorld
                                       ? keeper_->tripChanged(table_, tags_)
                                       : keeper_->tripChanged(table_);
  if (note) {
    console_.printLine(*note);
  }
}

// Copies the whole trip, so the result stays as it is while the dialogue goes on changing. Without
// a plan the variations keep their defaults.
TripState TripDialogue::tripState() const {
  TripState state;
  state.legs = table_;
  state.tags = tags_;
  if (plan_) {
    state.variations.own = plan_->pointVariation;
    state.variations.ends = plan_->variationEnds;
    state.startVariation = plan_->variation;
  }
  return state;
}

// The counterpart of tripState(), except that startVariation is not taken back: the plan's
// starting variation stays as given. columns_ is left alone until compute() next runs.
void TripDialogue::takeState(const TripState& state) {
  table_ = state.legs;
  tags_ = state.tags;
  if (plan_) {
    plan_->pointVariation = state.variations.own;
    plan_->variationEnds = state.variations.ends;
  }
}

// The history may alter the tags of the state it is handed, so they are copied back; legs and
// variations are not.
void TripDialogue::recordChange() {
  TripState state = tripState();
  editor_.history().changed(state);
  tags_ = state.tags;
}

}  // namespace rp
