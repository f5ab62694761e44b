#include "app/program.h"

#include "services/console.h"
#include "services/printer_channel.h"
#include "services/program_end.h"
#include "services/prompted_input.h"
#include "trip/arithmetic.h"
#include "trip/trip_dialogue.h"

namespace rp {

namespace {

// Everything of one run, built in the order the parts need each other. The
// end is built first and only bound to the console, its screen and the
// channel table, so that every part below can end the program through it.
class Program {
 public:
  Program(const PlatformRoles& roles, const Settings& settings, const PassagePlan& plan,
          TimeZone& zone)
      : plan_(plan),
        zone_(zone),
        end_(console_, screen_, roles.keyboard, roles.handles, roles.process, channels_),
        screen_(roles.screen, end_),
        console_(screen_, roles.tone, roles.handles),
        channels_(roles.devices, end_),
        input_(console_, screen_, roles.keyboard, roles.handles, end_),
        arithmetic_(end_),
        // The plan's options are the world run's: they bring it.
        dialogue_(
            console_, input_, channels_, arithmetic_, end_,
            settings.world || settings.planned() ? PositionForm::kWorld : PositionForm::kFixed,
            &plan_, &zone_) {}

  [[noreturn]] void run() {
    end_.startUp();
    dialogue_.run();
    end_.quitProgram();
  }

 private:
  PassagePlan plan_;
  TimeZone& zone_;
  ProgramEnd end_;
  ScreenModel screen_;
  Console console_;
  ChannelTable channels_;
  PromptedInput input_;
  Arithmetic arithmetic_;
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
                TimeZone& zone) {
  Program program(roles, settings, plan, zone);
  program.run();
}

}  // namespace rp
