/*
 * Drives the Linux printer devices against a fake print service and checks what the service is
 * left with: queue lookups, jobs, writes and open clients. QueueDeviceTest owns the fake service,
 * an environment and the devices built on both; the parameterised fixtures derive from it, and
 * ProgramOnAQueue adds a fake console to run the whole program through the same devices. A test
 * first arranges queues and variables, then opens a printer, because the route and the queue are
 * settled at open. From there the path is bytes in, a job at the first byte, a write at each line
 * feed, and the outcome at close. Failure tests also check that no job is left held and no client
 * left open.
 */
#include "platform/linux/queue_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <string>

#include "app/program.h"
#include "platform/linux/devices.h"
#include "tests/fakes/case_name.h"
#include "tests/fakes/fake_print_service.h"
#include "tests/fakes/fakes.h"

namespace rp {

// Stands in namespace rp, outside the unnamed one, because GoogleTest finds PrintTo by looking in
// the namespace of the printed type. It makes a failed comparison show office/draft instead of raw
// bytes.
void PrintTo(const QueueName& q, std::ostream* os) { *os << q.name << "/" << q.instance; }

namespace {

using testing::FakePrintService;

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

// An empty queue means the text must be refused. The text is a std::string rather than a C string
// so that a case can hold a zero byte.
struct NameCase {
  std::string text;
  std::optional<QueueName> queue;
};
// PrintToString quotes the text and escapes control characters, so the cases with a tab, an escape
// or a zero byte stay readable in the test output.
void PrintTo(const NameCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class QueueNames : public ::testing::TestWithParam<NameCase> {};

// Compares the whole optional, so a name that is accepted but split at the wrong place fails just
// as a wrong refusal does.
TEST_P(QueueNames, AreTheServiceOwnNamesAndNothingElse) {
  EXPECT_EQ(queueNameOf(GetParam().text), GetParam().queue);
}

// The limit is 127 bytes for the queue and 127 for the instance, counted apart: 127 + "/" + 127
// passes, while 128 on either side is refused. Bytes above 127 pass, so UTF-8 names work, but
// blanks, control characters and byte 127 do not. The zero-byte case needs its explicit length of
// 7; without it the string would stop at "off", which is a good name.
INSTANTIATE_TEST_SUITE_P(
    Texts, QueueNames,
    ::testing::Values(NameCase{"office", QueueName{"office", ""}},
                      NameCase{"office/draft", QueueName{"office", "draft"}},
                      NameCase{"B\xC3\xBCro_2-a.b", QueueName{"B\xC3\xBCro_2-a.b", ""}},
                      NameCase{repeated('q', 127) + "/" + repeated('i', 127),
                               QueueName{repeated('q', 127), repeated('i', 127)}},
                      NameCase{"", std::nullopt}, NameCase{"a b", std::nullopt},
                      NameCase{" office", std::nullopt}, NameCase{"office ", std::nullopt},
                      NameCase{"office/dr aft", std::nullopt}, NameCase{"a/b/c", std::nullopt},
                      NameCase{"office//", std::nullopt}, NameCase{"/draft", std::nullopt},
                      NameCase{"office/", std::nullopt}, NameCase{"off\tice", std::nullopt},
                      NameCase{"off\nice", std::nullopt}, NameCase{"off\x1Bice", std::nullopt},
                      NameCase{"off\x7Fice", std::nullopt},
                      NameCase{std::string("off\0ice", 7), std::nullopt},
                      NameCase{repeated('q', 128), std::nullopt},
                      NameCase{"office/" + repeated('i', 128), std::nullopt},
                      NameCase{repeated('q', 5000), std::nullopt}));

// Member order matters here: devices is built from process and service, so it is declared last,
// which builds it after them and destroys it before them.
class QueueDeviceTest : public ::testing::Test {
 protected:
  // The handle belongs to the caller, and nullptr means that the printer could not be opened. A
  // handle that is dropped without close() ends its printout through the destructor.
  std::unique_ptr<DeviceHandle> open(const std::string& systemName = "LPT1") {
    return devices.open(systemName);
  }

  FakePrintService service;
  // The process's environment, as the entry point hands it to the devices.
  testing::FakeProcess process;
  // A reference into process, not a copy: a variable that a test sets after the fixture is built
  // is still seen by devices, whose lambda asks process at the time of the call.
  std::map<std::string, std::string>& env = process.env;
  LinuxDevices devices{[this](std::string_view name) { return process.environment(name); },
                       service.factory()};
};

struct RouteCase {
  const char* systemName;
  // No value leaves the variable unset, which is a different case from a variable set to the empty
  // string.
  std::optional<std::string> value;
  PrinterRoute route;
};
void PrintTo(const RouteCase& c, std::ostream* os) {
  *os << c.systemName << "=" << ::testing::PrintToString(c.value);
}

class PrinterRoutes : public QueueDeviceTest, public ::testing::WithParamInterface<RouteCase> {};

// The variable is named after the printer, so LPT2 is steered by ROUTEPLOTTER_LPT2 alone. Only the
// route is worked out here; nothing is opened and the fake service plays no part.
TEST_P(PrinterRoutes, FollowTheVariableOfEachPrinter) {
  const RouteCase& c = GetParam();
  if (c.value) {
    env[std::string("ROUTEPLOTTER_") + c.systemName] = *c.value;
  }
  EXPECT_EQ(devices.routeOf(c.systemName), c.route);
}

using Kind = PrinterRoute::Kind;
// Unset, LPT1 to LPT3 fall to /dev/lp0 to /dev/lp2, one number lower. A value counts as a queue
// only if it starts with exactly "lp:" in small letters; "lp", "LP:office" and "./lp:office" are
// paths, the last being the way to name a file that starts with lp:. A bare "lp:" is a queue
// without a name, meaning the default one. A bad queue name keeps a kind of its own instead of
// turning into a path.
INSTANTIATE_TEST_SUITE_P(
    Settings, PrinterRoutes,
    ::testing::Values(
        RouteCase{"LPT1", std::nullopt, {Kind::kDefault, "/dev/lp0", std::nullopt}},
        RouteCase{"LPT2", std::nullopt, {Kind::kDefault, "/dev/lp1", std::nullopt}},
        RouteCase{"LPT3", std::nullopt, {Kind::kDefault, "/dev/lp2", std::nullopt}},
        RouteCase{"LPT1", "lp:", {Kind::kQueue, "", std::nullopt}},
        RouteCase{"LPT2", "lp:office", {Kind::kQueue, "", QueueName{"office", ""}}},
        RouteCase{"LPT3", "lp:office/draft", {Kind::kQueue, "", QueueName{"office", "draft"}}},
        RouteCase{"LPT1", "lp:office draft", {Kind::kBadQueueName, "", std::nullopt}},
        RouteCase{"LPT1", "lp:a/b/c", {Kind::kBadQueueName, "", std::nullopt}},
        RouteCase{"LPT1", "lp:" + repeated('x', 5000), {Kind::kBadQueueName, "", std::nullopt}},
        RouteCase{"LPT1", "/dev/usb/lp0", {Kind::kPath, "/dev/usb/lp0", std::nullopt}},
        RouteCase{"LPT1", "trip.prn", {Kind::kPath, "trip.prn", std::nullopt}},
        RouteCase{"LPT1", "lp", {Kind::kPath, "lp", std::nullopt}},
        RouteCase{"LPT1", "LP:office", {Kind::kPath, "LP:office", std::nullopt}},
        RouteCase{"LPT1", "./lp:office", {Kind::kPath, "./lp:office", std::nullopt}},
        RouteCase{"LPT1", "", {Kind::kPath, "", std::nullopt}}));

// Printer names are matched exactly, case included. The count of clients shows that the refusal
// comes before the print service is contacted.
TEST_F(QueueDeviceTest, NamesThatAreNoPrinterHaveNoRoute) {
  for (const char* name : {"LPT0", "LPT4", "lpt1", "COM1", ""}) {
    EXPECT_EQ(devices.routeOf(name), std::nullopt) << name;
    EXPECT_EQ(open(name), nullptr) << name;
  }
  EXPECT_EQ(service.clientsMade, 0);
}

TEST_F(QueueDeviceTest, ANamedQueueGetsAJobNamedRouteplotter) {
  // The bare subscript is enough to add the queue with its default settings; without it the lookup
  // would find no queue named office.
  service.queues["office"];
  env["ROUTEPLOTTER_LPT1"] = "lp:office/draft";
  std::unique_ptr<DeviceHandle> printer = open();
  ASSERT_NE(printer, nullptr);
  // Opening has already looked the queue up, so a wrong queue shows at open and not in the middle
  // of a printout.
  ASSERT_EQ(service.lookups.size(), 1u);
  EXPECT_EQ(service.lookups[0], (QueueName{"office", "draft"}));
  EXPECT_TRUE(service.jobs.empty()) << "the job comes with the first byte";

  for (const char c : std::string("AB\r\nC")) {
    EXPECT_EQ(printer->writeByte(static_cast<std::uint8_t>(c)), DeviceWrite::kWritten);
  }
  ASSERT_EQ(service.jobs.size(), 1u);
  EXPECT_EQ(service.job(0).queue, "office");
  EXPECT_EQ(service.job(0).name, "routeplotter");
  EXPECT_EQ(service.job(0).documents, std::vector<std::string>{"routeplotter text/plain"});
  // Only the line feed sends the buffer: the carriage return stays with its line, and the C after
  // it waits. Five bytes have been accepted but just four have reached the service.
  EXPECT_EQ(service.job(0).writes, (std::vector<std::string>{"AB\r\n"}))
      << "a line reaches the service at its end";
  EXPECT_FALSE(service.job(0).finished);
  EXPECT_EQ(printer->close(), DeviceWrite::kWritten);
  EXPECT_EQ(service.job(0).writes, (std::vector<std::string>{"AB\r\n", "C"}))
      << "the rest at close";
  EXPECT_TRUE(service.job(0).finished);
  EXPECT_FALSE(service.job(0).cancelled);
  EXPECT_EQ(service.clientsOpen, 0);
  // A second close must do no harm: the client was released by the first one, and the count has to
  // stay at 0.
  printer->close();
  EXPECT_EQ(service.clientsOpen, 0);
}

// Carriage return, line feed and tab keep their meaning as controls. The other low bytes become
// the glyphs of the code page, so byte 12 arrives as a sign and not as a form feed, and byte 0
// arrives as a blank.
TEST_F(QueueDeviceTest, CodePage437BytesArriveAsTheirGlyphsInUtf8) {
  service.queues["office"];
  env["ROUTEPLOTTER_LPT1"] = "lp:office";
  const std::vector<std::pair<std::uint8_t, std::string>> glyphs = {{'A', "A"},
                                                                    {'~', "~"},
                                                                    {' ', " "},
                                                                    {13, "\r"},
                                                                    {10, "\n"},
                                                                    {9, "\t"},
                                                                    {0x82, "\xC3\xA9"},
                                                                    {0xF8, "\xC2\xB0"},
                                                                    {0xB3, "\xE2\x94\x82"},
                                                                    {0xFF, "\xC2\xA0"},
                                                                    {1, "\xE2\x98\xBA"},
                                                                    {8, "\xE2\x97\x98"},
                                                                    {12, "\xE2\x99\x80"},
                                                                    {27, "\xE2\x86\x90"},
                                                                    {127, "\xE2\x8C\x82"},
                                                                    {0, " "}};
  std::unique_ptr<DeviceHandle> printer = open();
  ASSERT_NE(printer, nullptr);
  // Builds the expected writes the way the device buffers: one string up to and including the line
  // feed, then a new one for what close sends. The table must not end with byte 10, or an empty
  // last string would be expected that is never written.
  std::vector<std::string> expected(1);
  for (const auto& [byte, text] : glyphs) {
    EXPECT_EQ(printer->writeByte(byte), DeviceWrite::kWritten) << int{byte};
    expected.back() += text;
    if (byte == 10) expected.emplace_back();
  }
  printer->close();
  EXPECT_EQ(service.job(0).writes, expected);
}

TEST_F(QueueDeviceTest, APrintoutThatTookNoByteMakesNoJob) {
  service.queues["office"];
  env["ROUTEPLOTTER_LPT1"] = "lp:office";
  // Closing an unused printer is a success, since there is nothing that could have failed to
  // print.
  EXPECT_EQ(open()->close(), DeviceWrite::kWritten);
  // Dropped without a close, as at an end that closes nothing.
  open().reset();
  EXPECT_TRUE(service.jobs.empty());
  EXPECT_EQ(service.clientsOpen, 0);
}

// The job exists by the time its document is refused, so the first byte fails but leaves a job
// behind. Later bytes and the close must go on reporting the failure, and the close must remove
// the job.
TEST_F(QueueDeviceTest, ADocumentTheServiceRefusesIsAFailedByteAndTheJobIsCancelled) {
  service.queues["office"];
  service.documentsRefused = true;
  env["ROUTEPLOTTER_LPT1"] = "lp:office";
  std::unique_ptr<DeviceHandle> printer = open();
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->writeByte('A'), DeviceWrite::kOtherFailure);
  EXPECT_EQ(printer->writeByte('B'), DeviceWrite::kOtherFailure);
  EXPECT_EQ(printer->close(), DeviceWrite::kOtherFailure);
  EXPECT_TRUE(service.job(0).cancelled) << "never left held without a document";
  EXPECT_EQ(service.writes, 0);
}

// Lines written one at a time; the stream fails at the third.
void writeLines(DeviceHandle& printer, FakePrintService& service) {
  // Each line feed makes one write, so these four bytes use up writes 1 and 2. The caller must
  // have set streamFailsAtWrite to 3 for the checks below to hold.
  for (const char c : std::string("A\nB\n")) {
    EXPECT_EQ(printer.writeByte(static_cast<std::uint8_t>(c)), DeviceWrite::kWritten);
  }
  // Still accepted, because the byte only goes into the line buffer; a failure can show no earlier
  // than the line feed that sends it.
  EXPECT_EQ(printer.writeByte('C'), DeviceWrite::kWritten);
  EXPECT_EQ(printer.writeByte('\n'), DeviceWrite::kOtherFailure);
  // Once the stream has failed, a byte is refused at once instead of being buffered, which the
  // write count below confirms.
  EXPECT_EQ(printer.writeByte('D'), DeviceWrite::kOtherFailure);
  EXPECT_EQ(service.writes, 3) << "nothing is tried after the stream failed";
}

TEST_F(QueueDeviceTest, AfterAStreamFailureWhatWasSentPrintsWhereTheServiceTakesIt) {
  service.queues["office"];
  service.streamFailsAtWrite = 3;
  env["ROUTEPLOTTER_LPT1"] = "lp:office";
  std::unique_ptr<DeviceHandle> printer = open();
  ASSERT_NE(printer, nullptr);
  writeLines(*printer, service);
  // The close still reports the failure although the job is finished, because the printout lacks
  // its third line.
  EXPECT_EQ(printer->close(), DeviceWrite::kOtherFailure);
  EXPECT_EQ(service.job(0).bytes, "A\nB\n");
  EXPECT_TRUE(service.job(0).finished) << "what was sent prints";
  EXPECT_FALSE(service.job(0).cancelled);
  EXPECT_EQ(service.clientsOpen, 0);
}

// Finishing is tried first, and cancelling is the fallback: with the stream broken and the finish
// refused, it is the one way left not to leave the job held.
TEST_F(QueueDeviceTest, AfterAStreamFailureAJobTheServiceCannotFinishIsCancelled) {
  service.queues["office"];
  service.streamFailsAtWrite = 3;
  service.finishRefused = true;
  env["ROUTEPLOTTER_LPT1"] = "lp:office";
  std::unique_ptr<DeviceHandle> printer = open();
  ASSERT_NE(printer, nullptr);
  writeLines(*printer, service);
  EXPECT_EQ(printer->close(), DeviceWrite::kOtherFailure);
  EXPECT_TRUE(service.job(0).cancelled) << "never left held";
}

struct CloseCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; they reach the
  // fake service through the argument alone.
  void (*arrange)(FakePrintService&);
  DeviceWrite closed;
  // Whether the device itself cancels the job. A job that the service has already lost is a
  // failure without a cancel.
  bool cancelled;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class QueueClose : public QueueDeviceTest, public ::testing::WithParamInterface<CloseCase> {};

// A document answered OK is not yet a printout: the service may have
// aborted the job (no document in time), or someone cancelled it.
TEST_P(QueueClose, AsksWhatBecameOfTheJob) {
  service.queues["office"];
  env["ROUTEPLOTTER_LPT1"] = "lp:office";
  // Runs before the printer is opened so that the fake has its behaviour in place for the whole
  // life of the job.
  GetParam().arrange(service);
  std::unique_ptr<DeviceHandle> printer = open();
  ASSERT_NE(printer, nullptr);
  for (const char c : std::string("TITLE\r\n")) {
    EXPECT_EQ(printer->writeByte(static_cast<std::uint8_t>(c)), DeviceWrite::kWritten);
  }
  EXPECT_EQ(printer->close(), GetParam().closed);
  EXPECT_EQ(service.job(0).cancelled, GetParam().cancelled);
  EXPECT_EQ(service.clientsOpen, 0);
}

// An unknown outcome counts as printed, since the service did accept the finish; only a job known
// to be lost turns the close into a failure. A refused finish is the one case here in which the
// device has to cancel.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, QueueClose,
    ::testing::Values(CloseCase{"Taken", [](FakePrintService&) {}, DeviceWrite::kWritten, false},
                      CloseCase{"Aborted",
                                [](FakePrintService& s) { s.outcome = JobOutcome::kLost; },
                                DeviceWrite::kOtherFailure, false},
                      CloseCase{"NotToldButFinished",
                                [](FakePrintService& s) { s.outcome = JobOutcome::kUnknown; },
                                DeviceWrite::kWritten, false},
                      CloseCase{"FinishRefused",
                                [](FakePrintService& s) { s.finishRefused = true; },
                                DeviceWrite::kOtherFailure, true}),
    testing::caseName);

struct LimitCase {
  const char* name;
  std::optional<std::string> setting;
  std::chrono::milliseconds limit;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class ServiceLimit : public QueueDeviceTest, public ::testing::WithParamInterface<LimitCase> {};

// The limit is handed over when the client is made, so opening is enough and the handle can be
// dropped at once. No byte is written, and thus no job appears.
TEST_P(ServiceLimit, IsThirtySecondsUnlessTheEnvironmentSaysOtherwise) {
  service.queues["office"];
  env["ROUTEPLOTTER_LPT1"] = "lp:office";
  if (GetParam().setting) {
    env["ROUTEPLOTTER_PRINT_TIMEOUT"] = *GetParam().setting;
  }
  open();
  ASSERT_EQ(service.limits.size(), 1u);
  EXPECT_EQ(service.limits[0], GetParam().limit);
}

using std::chrono::seconds;
// Whole seconds from 1 to 3600 are taken. Anything else gives 30 seconds and is not pulled to the
// nearest bound: 3601 yields 30, not 3600. A leading blank, a sign or a fraction spoils the whole
// value, so "2.5" is not read as 2.
INSTANTIATE_TEST_SUITE_P(Settings, ServiceLimit,
                         ::testing::Values(LimitCase{"Unset", std::nullopt, seconds(30)},
                                           LimitCase{"Five", "5", seconds(5)},
                                           LimitCase{"One", "1", seconds(1)},
                                           LimitCase{"AnHour", "3600", seconds(3600)},
                                           LimitCase{"Zero", "0", seconds(30)},
                                           LimitCase{"PastAnHour", "3601", seconds(30)},
                                           LimitCase{"Negative", "-5", seconds(30)},
                                           LimitCase{"Blank", " 5", seconds(30)},
                                           LimitCase{"Fraction", "2.5", seconds(30)},
                                           LimitCase{"Empty", "", seconds(30)},
                                           LimitCase{"Huge", "99999999999", seconds(30)}),
                         testing::caseName);

struct RefusalCase {
  const char* name;
  std::optional<std::string> setting;  // nothing: ROUTEPLOTTER_LPT1 unset
  void (*arrange)(FakePrintService&);
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class QueueRefusals : public QueueDeviceTest, public ::testing::WithParamInterface<RefusalCase> {};

// A working default queue is set up before each case changes something. This way a refusal of
// "lp:home" also shows that a named queue which is missing does not quietly fall back to the
// default.
TEST_P(QueueRefusals, OpenNothingAndLeaveNoJob) {
  service.queues["office"];
  service.defaultQueue = "office";
  GetParam().arrange(service);
  if (GetParam().setting) {
    env["ROUTEPLOTTER_LPT1"] = *GetParam().setting;
  }
  EXPECT_EQ(open(), nullptr);
  EXPECT_TRUE(service.jobs.empty());
  EXPECT_EQ(service.clientsOpen, 0);
}

// The unset cases mark where the fallback to the device node stops: a default queue that exists
// but rejects jobs, or a default name without a queue, is an error. Only a missing library,
// service or default leads to the node, and only with the variable unset; a bare "lp:" without a
// default is refused.
INSTANTIATE_TEST_SUITE_P(
    Classes, QueueRefusals,
    ::testing::Values(
        RefusalCase{"NoLibrary", "lp:office", [](FakePrintService& s) { s.libraryLoads = false; }},
        RefusalCase{"Unreachable", "lp:office", [](FakePrintService& s) { s.reachable = false; }},
        RefusalCase{"NoSuchQueue", "lp:home", [](FakePrintService&) {}},
        RefusalCase{"Rejecting", "lp:office",
                    [](FakePrintService& s) { s.queues["office"].accepting = false; }},
        RefusalCase{"NoDefault", "lp:", [](FakePrintService& s) { s.defaultQueue.clear(); }},
        RefusalCase{"RejectingDefault",
                    "lp:", [](FakePrintService& s) { s.queues["office"].accepting = false; }},
        RefusalCase{"UnsetAndTheDefaultRejects", std::nullopt,
                    [](FakePrintService& s) { s.queues["office"].accepting = false; }},
        RefusalCase{"NamedDefaultIsNoQueue",
                    "lp:", [](FakePrintService& s) { s.defaultQueue = "nosuch"; }},
        RefusalCase{"UnsetAndTheNamedDefaultIsNoQueue", std::nullopt,
                    [](FakePrintService& s) { s.defaultQueue = "nosuch"; }}),
    testing::caseName);

// These names are refused from the text alone. No client may be made, so a bad setting costs no
// wait for the service.
TEST_F(QueueDeviceTest, BadQueueNamesNeverReachTheService) {
  for (const std::string& setting :
       {std::string("lp:a b"), std::string("lp:a/b/c"), std::string("lp:/x"),
        std::string("lp:x\x01y"), "lp:" + repeated('x', 5000)}) {
    env["ROUTEPLOTTER_LPT1"] = setting;
    EXPECT_EQ(open(), nullptr) << setting;
  }
  EXPECT_EQ(service.clientsMade, 0);
}

// Two queues are set up so that the job's queue tells the default from merely the first one found.
// An empty lookup means that the service was asked for its default and not for a name.
TEST_F(QueueDeviceTest, UnsetThePrinterIsTheDefaultQueue) {
  service.queues["office"];
  service.queues["home"];
  service.defaultQueue = "home";
  for (const char* systemName : {"LPT1", "LPT2", "LPT3"}) {
    std::unique_ptr<DeviceHandle> printer = open(systemName);
    ASSERT_NE(printer, nullptr) << systemName;
    EXPECT_EQ(service.lookups.back(), std::nullopt);
    EXPECT_EQ(printer->writeByte('x'), DeviceWrite::kWritten);
    EXPECT_EQ(service.jobs.back().queue, "home");
  }
}

TEST_F(QueueDeviceTest, UnsetWithNoServiceOrNoDefaultThePrinterIsTheDeviceNode) {
  // The unary plus turns each lambda into a function pointer; without it the three would have
  // different types and could not share one list.
  for (auto arrange : {+[](FakePrintService& s) { s.libraryLoads = false; },
                       +[](FakePrintService& s) { s.reachable = false; },
                       +[](FakePrintService& s) { s.defaultQueue.clear(); }}) {
    // Resets the fake by assignment, keeping the same object, because the factory inside devices
    // was taken from it when the fixture was built.
    service = FakePrintService{};
    service.queues["office"];
    service.defaultQueue = "office";
    arrange(service);
    std::unique_ptr<DeviceHandle> printer = open();
    EXPECT_TRUE(service.jobs.empty());
    EXPECT_EQ(service.clientsOpen, 0);
    // Where the node does exist, the result depends on the machine and on the rights of the user,
    // so it is checked only where there is none.
    if (!std::filesystem::exists("/dev/lp0")) {
      EXPECT_EQ(printer, nullptr) << "no /dev/lp0 here";
    }
  }
}

TEST_F(QueueDeviceTest, TwoPrintoutsAreTwoJobs) {
  service.queues["office"];
  env["ROUTEPLOTTER_LPT1"] = "lp:office";
  for (const char c : {'1', '2'}) {
    std::unique_ptr<DeviceHandle> printer = open();
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->writeByte(static_cast<std::uint8_t>(c)), DeviceWrite::kWritten);
    printer->close();
  }
  ASSERT_EQ(service.jobs.size(), 2u);
  EXPECT_EQ(service.job(0).bytes, "1");
  EXPECT_EQ(service.job(1).bytes, "2");
  EXPECT_TRUE(service.job(0).finished && service.job(1).finished);
  // Each open makes a client of its own, so a broken connection cannot carry over from one
  // printout to the next.
  EXPECT_EQ(service.clientsMade, 2);
}

// The whole program, in stream mode, printing to a queue.
class ProgramOnAQueue : public QueueDeviceTest {
 protected:
  // With neither side a console and no keyboard available, the program reads its answers from
  // handles.input, which is what lets a test script a whole run as one string.
  void SetUp() override {
    service.queues["office"];
    env["ROUTEPLOTTER_LPT1"] = "lp:office";
    handles.inputIsKeyboard_ = false;
    handles.outputIsConsole_ = false;
    keyboard.available_ = false;
  }

  // The program ends by an exception from the fake process, which carries the exit status. A plain
  // return is therefore a failure, and 1000 is a status that no test expects.
  int run(std::string input) {
    handles.input = std::move(input);
    try {
      runProgram(PlatformRoles{screen, tone, keyboard, handles, devices, process});
    } catch (const testing::ProcessExited& exited) {
      return exited.status;
    }
    ADD_FAILURE() << "runProgram returned";
    return 1000;
  }

  // The message goes into the pattern unescaped, so it must hold no regular expression characters
  // such as brackets or dots. The report has to stand on its own line and be the last output.
  bool reported(const std::string& message) const {
    const std::regex report("\r\n" + message +
                            " in module WPT      at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
    return std::regex_search(handles.output, report);
  }

  testing::FakeScreen screen;
  testing::FakeTone tone;
  testing::ScriptedKeyboard keyboard;
  testing::MemoryStdHandles handles;
};

// The answers for a trip of two positions, up to the "y" that asks for the printout; whatever a
// test appends begins at the title prompt. The first pair, 413000 710000, comes out in the table
// as 41~ 30.00' and 71~ 0.00'.
const std::string kTrip = "0\n413000 710000\n1\n420000 702500\nq\nn\ny\n";
const std::string kPrintedTable =
    "Leg   Latitude     Longitude     N Miles   Cum NM    Bearing\r\n\r\n"
    " 0:  41~ 30.00'    71~  0.00'      0.00      0.00      0.0~\r\n"
    " 1:  42~  0.00'    70~ 25.00'     39.77     39.77     41.0~\r\n";

TEST_F(ProgramOnAQueue, PrintsTheTableAsUtf8WithTheLineBreaksOfThePrinter) {
  // A title of 100 characters, with an e acute (code page 437 byte 130).
  const std::string title = "caf\x82 " + repeated('x', 95);
  EXPECT_EQ(run(kTrip + title + "\nq\n"), 0);
  ASSERT_EQ(service.jobs.size(), 1u);
  // The title is put in capitals and broken after 80 characters: 5 from the word and its blank
  // plus 75 X, then the other 20. The count is of characters, not of UTF-8 bytes, as the accented
  // letter takes two bytes and the first line is 81 bytes long.
  EXPECT_EQ(service.job(0).bytes, "CAF\xC3\xA9 " + repeated('X', 75) + "\r\n" + repeated('X', 20) +
                                      "\r\n\r\n\r\n" + kPrintedTable);
  EXPECT_TRUE(service.job(0).finished);
  EXPECT_EQ(service.clientsOpen, 0);
}

// The input runs out after the printer was opened but before a byte was sent, and an opened
// printer alone makes no job.
TEST_F(ProgramOnAQueue, AnEndAtTheTitlePromptPrintsNothing) {
  EXPECT_EQ(run(kTrip), -1);
  EXPECT_TRUE(reported("Input past end of file")) << handles.output;
  EXPECT_TRUE(service.jobs.empty()) << "no job is left behind";
}

TEST_F(ProgramOnAQueue, AJobLostBeforeTheCloseIsADeviceError) {
  service.outcome = JobOutcome::kLost;
  EXPECT_EQ(run(kTrip + "trip\nq\n"), -1);
  EXPECT_TRUE(reported("Device I/O error")) << handles.output;
  // The loss is noticed at the close, so the failure must end the run before the question about
  // another run; the "q" in the input is never read.
  EXPECT_EQ(handles.output.find("Another run"), std::string::npos);
}

TEST_F(ProgramOnAQueue, AQueueThatRefusesEndsThePrintoutBeforeTheTitle) {
  service.queues["office"].accepting = false;
  EXPECT_EQ(run(kTrip + "never asked\n"), -1);
  EXPECT_TRUE(reported("Device unavailable")) << handles.output;
  // The printer is opened before the title is asked for, so the user does not type a title for a
  // printout that cannot happen.
  EXPECT_EQ(handles.output.find("Trip Title"), std::string::npos);
}

TEST_F(ProgramOnAQueue, AStreamThatFailsInATableLineIsADeviceError) {
  // The title, two empty lines, the header and an empty line are five
  // lines: the stream fails at the first table line.
  service.streamFailsAtWrite = 6;
  EXPECT_EQ(run(kTrip + "trip\nq\n"), -1);
  EXPECT_TRUE(reported("Device I/O error")) << handles.output;
  // The five lines sent make 74 bytes: "TRIP" and three line ends are 10, the header with its line
  // end is 62, and the empty line is 2. Nothing of the sixth write may show up in the job.
  EXPECT_EQ(service.job(0).bytes, ("TRIP\r\n\r\n\r\n" + kPrintedTable).substr(0, 74));
  EXPECT_TRUE(service.job(0).finished) << "what was sent prints";
  EXPECT_EQ(service.clientsOpen, 0) << "the end closes the channel";
}

// Ctrl-C while the service is waited for ends the program as at a prompt:
// "*Break*", status 0, and no failure report.
struct BreakOffCase {
  const char* name;
  void (*arrange)(FakePrintService&);
  const char* before;  // what the output shows right before "*Break*"
};
void PrintTo(const BreakOffCase& c, std::ostream* os) { *os << c.name; }

class BreakingOff : public ProgramOnAQueue, public ::testing::WithParamInterface<BreakOffCase> {};

// A break-off must not be taken for a device error, which would give status -1 and a report; the
// search for " in module " rules that out. The client still has to be released on this way out.
TEST_P(BreakingOff, EndsTheProgramAsCtrlCAtAPrompt) {
  GetParam().arrange(service);
  EXPECT_EQ(run(kTrip + "trip\nq\n"), 0);
  EXPECT_TRUE(handles.output.ends_with(std::string(GetParam().before) + "*Break*"))
      << handles.output;
  EXPECT_EQ(handles.output.find(" in module "), std::string::npos) << handles.output;
  EXPECT_EQ(service.clientsOpen, 0);
}

// The expected text places each break. The lookup comes right after the "y", before the title
// prompt. The third write is the second empty line below the title, so by then the prompt and the
// typed title are the last things on the screen.
INSTANTIATE_TEST_SUITE_P(
    Waits, BreakingOff,
    ::testing::Values(BreakOffCase{"WhileTheQueueIsLookedFor",
                                   [](FakePrintService& s) { s.brokenOffAtLookup = true; },
                                   "(y/n)? y\r\n"},
                      BreakOffCase{"WhileALineIsSent",
                                   [](FakePrintService& s) { s.brokenOffAtWrite = 3; },
                                   "Trip Title : trip\r\n"}),
    testing::caseName);

}  // namespace
}  // namespace rp
