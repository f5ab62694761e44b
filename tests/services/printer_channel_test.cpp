/*
 * Tests printing through a ChannelTable down to recording devices: opening a number on a printer,
 * the exact bytes that arrive, the column and automatic break at 80, and how failures surface. A
 * test opens a number, writes through the channel the table hands back, and then reads the bytes,
 * writes, opens and closes the device has counted. Errors are caught with raised, which yields the
 * error number or nothing. The column belongs to the printer and not to the channel, so it is
 * shared between open numbers and outlives a close.
 */
#include "services/printer_channel.h"

#include <gtest/gtest.h>

#include <memory_resource>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "tests/fakes/case_name.h"
#include "tests/fakes/fakes.h"

namespace rp {
namespace {

using ::rp::testing::raised;
using ::rp::testing::RecordingDevice;
using ::rp::testing::RecordingDevices;
using ::rp::testing::ThrowingEnding;

const std::string kCrLf = "\r\n";
const std::string kHeader = "Leg   Latitude     Longitude     N Miles   Cum NM    Bearing";

std::string repeated(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

// The members' order matters: the table closes what is still open when it is destroyed, and
// members are destroyed in reverse, so devices and ending have to be declared before table.
class PrinterFixture : public ::testing::Test {
 protected:
  RecordingDevice& lpt1() { return devices.device("LPT1"); }
  OutputChannel& openLpt1(int number = 1) {
    table.open("lpt1:", number, std::nullopt, FileMode::kOutput);
    return table.channel(number);
  }

  RecordingDevices devices;
  ThrowingEnding ending;
  ChannelTable table{devices, ending};
};

// Each repeated line is 5 + 20 + 1 + 33 = 59 characters. Its first character goes through putChar
// and the other 58 through putText, so both ways of writing have to advance the same column. At 59
// no automatic break may appear among the expected bytes.
TEST_F(PrinterFixture, PrintoutReachesThePrinterByteByByteWithNothingAfterTheLastLineEnd) {
  OutputChannel& printer = openLpt1();
  EXPECT_EQ(lpt1().bytes, "") << "opening writes nothing";
  EXPECT_EQ(printer.width(), 80);

  const std::string line = "  0  " + repeated('1', 20) + "~" + repeated('2', 33);
  ASSERT_EQ(line.size(), 59u);
  printer.printLine("ATLANTIC CROSSING");
  printer.printLine("");
  printer.printLine("");
  printer.printLine(kHeader);
  printer.printLine("");
  for (int i = 0; i < 3; ++i) {
    printer.putChar(static_cast<std::uint8_t>(line[0]));
    printer.putText(std::string_view(line).substr(1));
    printer.lineEnd();
  }
  table.close(1);

  const std::string expected = "ATLANTIC CROSSING" + kCrLf + kCrLf + kCrLf + kHeader + kCrLf +
                               kCrLf + line + kCrLf + line + kCrLf + line + kCrLf;
  EXPECT_EQ(lpt1().bytes, expected);
  // Comparing the number of writes with the size of the output shows that no bytes are grouped
  // into one device call. The failure tests rely on this when they place a fault at an exact byte.
  EXPECT_EQ(lpt1().writes, static_cast<int>(expected.size())) << "one write per byte";
  EXPECT_EQ(lpt1().closes, 1);
  EXPECT_FALSE(table.isOpen(1));
}

struct TitleCase {
  const char* name;
  int length;
  std::string expected;
};
// GoogleTest finds this by argument-dependent lookup and shows the case by its name instead of
// dumping its contents. The other case types have the same function for the same reason.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class TitleLength : public PrinterFixture, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleLength, BreaksAfterThe80thCharacterAtOnce) {
  const TitleCase& c = GetParam();
  OutputChannel& printer = openLpt1();
  printer.printLine(repeated('T', c.length));
  EXPECT_EQ(lpt1().bytes, c.expected);
  EXPECT_EQ(printer.column(), 0);
}

const std::string k80 = repeated('T', 80);

// The break comes with the 80th character, not before the 81st. A title of 80 therefore ends in
// two line ends, the automatic one and then printLine's own, which leaves an empty line; 79 gives
// just one. A title of 100 splits into 80 and 20, and 255 into three full lines and 15. Since
// printing starts at column 0, the fit rule adds no break in front.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleLength,
    ::testing::Values(TitleCase{"Empty", 0, kCrLf},
                      TitleCase{"Seventy9", 79, repeated('T', 79) + kCrLf},
                      TitleCase{"Exactly80", 80, k80 + kCrLf + kCrLf},
                      TitleCase{"Hundred", 100, k80 + kCrLf + repeated('T', 20) + kCrLf},
                      TitleCase{"Twice80", 160, k80 + kCrLf + k80 + kCrLf + kCrLf},
                      TitleCase{
                          "Longest255", 255,
                          k80 + kCrLf + k80 + kCrLf + k80 + kCrLf + repeated('T', 15) + kCrLf}),
    rp::testing::caseName);

struct ControlCase {
  const char* name;
  std::string text;
  std::string expected;
  // The column expected after the whole text, where 0 can also mean that the last character filled
  // the line and caused the break.
  int column;
};
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class ControlBytes : public PrinterFixture, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlBytes, MoveTheColumnAndPassUnchanged) {
  const ControlCase& c = GetParam();
  OutputChannel& printer = openLpt1();
  printer.putText(c.text);
  EXPECT_EQ(lpt1().bytes, c.expected);
  EXPECT_EQ(printer.column(), c.column);
}

// Bytes pass through unchanged, but they count differently. In "ab\bc" the column goes 1, 2, 1, 2,
// and a backspace at column 0 leaves it there. A carriage return gains a line feed and resets the
// column, so "abc\rde" ends at 2, while a lone line feed resets nothing and "ab\ncd" ends at 4. A
// tab counts as no column, so 79 characters after it cause no break. Bytes from 0x7F upward count
// as ordinary characters, as the 0x7F and 0xF8 cases show.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlBytes,
    ::testing::Values(
        ControlCase{"BackspaceTakesOneOff", "ab\bc", "ab\bc", 2},
        ControlCase{"BackspaceAtColumn0", "\b\bx", "\b\bx", 1},
        // The 80 characters after a backspace end at column 80, not 81.
        ControlCase{"BackspaceThenFull", "a\b" + repeated('x', 80),
                    "a\b" + repeated('x', 80) + kCrLf, 0},
        ControlCase{"CarriageReturnGetsItsLineFeed", "abc\rde", "abc\r\nde", 2},
        ControlCase{"CarriageReturnThenFull", repeated('a', 50) + "\r" + repeated('b', 80),
                    repeated('a', 50) + kCrLf + repeated('b', 80) + kCrLf, 0},
        ControlCase{"LineFeedAloneKeepsTheColumn", "ab\ncd", "ab\ncd", 4},
        ControlCase{"TabNotExpandedNorCounted", "\t" + repeated('x', 79), "\t" + repeated('x', 79),
                    79},
        ControlCase{"HighBytesCount", repeated('\xF8', 80) + "~",
                    repeated('\xF8', 80) + kCrLf + "~", 1},
        ControlCase{"DelCounts", repeated('\x7F', 80), repeated('\x7F', 80) + kCrLf, 0}),
    rp::testing::caseName);

// Pairs what the device reports with the error the program sees. Both the write and the close
// failure tests use it, since the same device results lead to the same errors in either place.
struct FailureClass {
  const char* name;
  DeviceWrite failure;
  ErrorNumber error;
};
void PrintTo(const FailureClass& c, std::ostream* os) { *os << c.name; }

// Where the failing byte falls in the line "0123456789" + line end, or in an
// 80-character line with its automatic break.
struct FailurePlace {
  const char* name;
  int length;  // of the text before the line end
  // Zero-based index of the write that fails, counted over text and line ends together. With 10
  // characters, 10 is the carriage return and 11 the line feed.
  int failAt;
};
void PrintTo(const FailurePlace& c, std::ostream* os) { *os << c.name; }

class WriteFailure : public PrinterFixture,
                     public ::testing::WithParamInterface<std::tuple<FailureClass, FailurePlace>> {
};

TEST_P(WriteFailure, EndsAtTheFailingByteWithEverythingBeforeItDelivered) {
  const auto& [kind, place] = GetParam();
  OutputChannel& printer = openLpt1();
  lpt1().failAt = place.failAt;
  lpt1().failure = kind.failure;
  std::string text;
  // Cycling digits make a lost, doubled or swapped byte visible, which a run of one character
  // would not.
  for (int i = 0; i < place.length; ++i) {
    text.push_back(static_cast<char>('0' + i % 10));
  }
  const std::optional<ErrorNumber> error = raised([&] {
    printer.putText(text);
    printer.lineEnd();
  });
  EXPECT_EQ(error, kind.error);
  // A text of 80 has already caused its automatic break when lineEnd adds another, so the complete
  // output would be 84 bytes. Indexes 80 and 81 fall in the automatic break, inside putText and
  // before lineEnd is reached.
  const std::string all = text.size() == 80 ? text + kCrLf + kCrLf : text + kCrLf;
  EXPECT_EQ(lpt1().bytes, all.substr(0, static_cast<std::size_t>(place.failAt)));
  // The failing attempt is itself counted, hence one more write than bytes delivered. A failure at
  // index 5 leaves 5 bytes and 6 writes.
  EXPECT_EQ(lpt1().writes, place.failAt + 1) << "nothing is tried after the failing byte";
}

// Combine crosses 4 kinds of failure with 6 places, which makes 24 cases. The parameter is a tuple
// without a name field, so the lambda joins the two names, as in "OutOfPaper_FirstByte".
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailure,
    ::testing::Combine(
        ::testing::Values(
            FailureClass{"OutOfPaper", DeviceWrite::kOutOfPaper, ErrorNumber::kOutOfPaper},
            FailureClass{"WriteFault", DeviceWrite::kWriteFault, ErrorNumber::kDeviceTimeout},
            FailureClass{"Other", DeviceWrite::kOtherFailure, ErrorNumber::kDeviceIoError},
            FailureClass{"NotTaken", DeviceWrite::kNotTaken, ErrorNumber::kDeviceIoError}),
        ::testing::Values(FailurePlace{"FirstByte", 10, 0}, FailurePlace{"MidLine", 10, 5},
                          FailurePlace{"LineEndCr", 10, 10}, FailurePlace{"LineEndLf", 10, 11},
                          FailurePlace{"BreakCr", 80, 80}, FailurePlace{"BreakLf", 80, 81})),
    [](const auto& p) {
      return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
    });

struct OpenCase {
  const char* name;
  const char* deviceName;
  int number;
  std::optional<int> recordLength;
  FileMode mode;
  bool numberAlreadyOpen;
  ErrorNumber error;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenRefused : public PrinterFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRefused, RaisesTheFirstBrokenRuleAndBindsNothing) {
  const OpenCase& c = GetParam();
  if (c.numberAlreadyOpen) {
    openLpt1(c.number);
  }
  // The preparing open may have recorded a name of its own. Clearing the list makes the check
  // below speak for the refused open alone.
  devices.openedNames.clear();
  EXPECT_EQ(raised([&] { table.open(c.deviceName, c.number, c.recordLength, c.mode); }), c.error);
  EXPECT_TRUE(devices.openedNames.empty()) << "no device is opened";
  // A refused open must also leave an earlier binding of the same number in place, so the expected
  // state is the one from before the call.
  EXPECT_EQ(table.isOpen(c.number), c.numberAlreadyOpen);
  EXPECT_EQ(lpt1().bytes, "");
}

constexpr auto kOut = FileMode::kOutput;
constexpr auto kIn = FileMode::kInput;

// Several cases break more than one rule to pin the order of the checks: number within 1 to 255,
// empty name, number already open, record length, mode, and last whether the name is a known
// printer. For example, "file.txt" opened for input reports the mode and not the name, while an
// empty name wins over both a wrong mode and a number in use. Moving a check changes which error
// the program gets.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRefused,
    ::testing::Values(
        OpenCase{"NumberZero", "lpt1:", 0, std::nullopt, kOut, false,
                 ErrorNumber::kBadFileNameOrNumber},
        OpenCase{"Number256", "lpt1:", 256, std::nullopt, kOut, false,
                 ErrorNumber::kBadFileNameOrNumber},
        OpenCase{"NumberNegative", "lpt1:", -1, std::nullopt, kOut, false,
                 ErrorNumber::kBadFileNameOrNumber},
        OpenCase{"EmptyName", "", 1, std::nullopt, kOut, false, ErrorNumber::kBadFileNameOrNumber},
        OpenCase{"EmptyNameBeforeMode", "", 1, std::nullopt, kIn, false,
                 ErrorNumber::kBadFileNameOrNumber},
        OpenCase{"EmptyNameBeforeAlreadyOpen", "", 1, std::nullopt, kOut, true,
                 ErrorNumber::kBadFileNameOrNumber},
        OpenCase{"NumberBeforeEverythingElse", "", 0, 0, kIn, false,
                 ErrorNumber::kBadFileNameOrNumber},
        OpenCase{"AlreadyOpen", "lpt1:", 1, std::nullopt, kOut, true,
                 ErrorNumber::kFileAlreadyOpen},
        OpenCase{"AlreadyOpenBeforeLengthAndMode", "lpt1:", 255, 0, kIn, true,
                 ErrorNumber::kFileAlreadyOpen},
        OpenCase{"RecordLengthZero", "lpt1:", 1, 0, kOut, false, ErrorNumber::kIllegalFunctionCall},
        OpenCase{"RecordLengthNegative", "lpt1:", 1, -5, kOut, false,
                 ErrorNumber::kIllegalFunctionCall},
        OpenCase{"RecordLengthBeforeMode", "lpt1:", 1, 0, kIn, false,
                 ErrorNumber::kIllegalFunctionCall},
        OpenCase{"InputMode", "lpt1:", 1, std::nullopt, kIn, false, ErrorNumber::kBadFileMode},
        OpenCase{"AppendMode", "lpt1:", 1, std::nullopt, FileMode::kAppend, false,
                 ErrorNumber::kBadFileMode},
        OpenCase{"ModeBeforeName", "file.txt", 1, std::nullopt, kIn, false,
                 ErrorNumber::kBadFileMode},
        OpenCase{"FileName", "route.txt", 1, std::nullopt, kOut, false,
                 ErrorNumber::kBadFileNameOrNumber},
        OpenCase{"NoColon", "lpt1", 1, std::nullopt, kOut, false,
                 ErrorNumber::kBadFileNameOrNumber},
        OpenCase{"ColonNotFifth", "xlpt1:", 1, std::nullopt, kOut, false,
                 ErrorNumber::kBadFileNameOrNumber},
        OpenCase{"NoSuchPrinter", "lpt4:", 1, std::nullopt, kOut, false,
                 ErrorNumber::kBadFileNameOrNumber},
        OpenCase{"NotAPrinter", "com1:", 1, std::nullopt, kOut, false,
                 ErrorNumber::kBadFileNameOrNumber}),
    rp::testing::caseName);

struct OpenedCase {
  const char* name;
  const char* deviceName;
  int number;
  std::optional<int> recordLength;
  FileMode mode;
  const char* systemName;
};
void PrintTo(const OpenedCase& c, std::ostream* os) { *os << c.name; }

class OpenAccepted : public PrinterFixture, public ::testing::WithParamInterface<OpenedCase> {};

TEST_P(OpenAccepted, OpensThePrinterByItsSystemName) {
  const OpenedCase& c = GetParam();
  table.open(c.deviceName, c.number, c.recordLength, c.mode);
  EXPECT_TRUE(table.isOpen(c.number));
  ASSERT_EQ(devices.openedNames.size(), 1u);
  EXPECT_EQ(devices.openedNames[0], c.systemName);
  // One byte sent through the number proves that it is bound to the named printer, which the
  // recorded open alone would not show.
  table.channel(c.number).putChar('A');
  EXPECT_EQ(devices.device(c.systemName).bytes, "A");
}

// Letter case does not matter and what follows the colon is ignored, so "lpt1:x" is still LPT1.
// Random mode is accepted like output, and 1 and 255 are the outermost valid numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenAccepted,
    ::testing::Values(OpenedCase{"LowerCase", "lpt1:", 1, std::nullopt, kOut, "LPT1"},
                      OpenedCase{"Capitals", "LPT1:", 1, std::nullopt, kOut, "LPT1"},
                      OpenedCase{"Mixed", "lPt1:", 1, std::nullopt, kOut, "LPT1"},
                      OpenedCase{"AfterTheColon", "lpt1:x", 1, std::nullopt, kOut, "LPT1"},
                      OpenedCase{"Random", "lpt1:", 1, std::nullopt, FileMode::kRandom, "LPT1"},
                      OpenedCase{"RecordLength1", "lpt1:", 1, 1, kOut, "LPT1"},
                      OpenedCase{"LastNumber", "lpt1:", 255, std::nullopt, kOut, "LPT1"},
                      OpenedCase{"Second", "lpt2:", 3, std::nullopt, kOut, "LPT2"},
                      OpenedCase{"Third", "LPT3:", 4, std::nullopt, kOut, "LPT3"}),
    rp::testing::caseName);

// After the refusal the number is still free, so once the device is available the same number
// opens and prints normally.
TEST_F(PrinterFixture, RefusedDeviceOpenIsDeviceUnavailableAndBindsNothing) {
  devices.unavailable = {"LPT1"};
  EXPECT_EQ(raised([&] { openLpt1(); }), ErrorNumber::kDeviceUnavailable);
  EXPECT_FALSE(table.isOpen(1));
  EXPECT_EQ(raised([&] { table.channel(1); }), ErrorNumber::kBadFileNameOrNumber);
  devices.unavailable.clear();
  openLpt1().printLine("OK");
  EXPECT_EQ(lpt1().bytes, "OK" + kCrLf);
}

// Memory that has nothing to give.
class ExhaustedMemory : public std::pmr::memory_resource {
  // Throwing std::bad_alloc is how a memory resource reports failure. As it never hands out a
  // block, do_deallocate has nothing to release.
  void* do_allocate(std::size_t, std::size_t) override { throw std::bad_alloc(); }
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
};

TEST_F(PrinterFixture, RecordThatCannotBeMadeIsOutOfMemory) {
  ExhaustedMemory exhausted;
  ChannelTable noMemory(devices, ending, exhausted);
  EXPECT_EQ(raised([&] { noMemory.open("lpt1:", 1, std::nullopt, FileMode::kOutput); }),
            ErrorNumber::kOutOfMemory);
  EXPECT_FALSE(noMemory.isOpen(1));
  // The record is allocated before the device is opened. In the other order, a failed allocation
  // would leave an open device that no number refers to.
  EXPECT_TRUE(devices.openedNames.empty());
}

// Number 2 is bound so that the lookups fail for their own numbers and not because the table is
// empty. The list covers both neighbours, the far end of the range and values just outside it.
TEST_F(PrinterFixture, UnboundNumbersHaveNoChannel) {
  openLpt1(2);
  for (const int number : {0, 1, 3, 255, 256, -1}) {
    EXPECT_EQ(raised([&] { table.channel(number); }), ErrorNumber::kBadFileNameOrNumber) << number;
  }
}

// Closing a number that is unbound or out of range does nothing, and neither does a second close,
// so the device counts a single close. The column stays in the table's state for the printer: on
// reopening it is 3, and 3 + 78 = 81 no longer fits in 80.
TEST_F(PrinterFixture, CloseWritesNothingKeepsTheColumnAndSkipsUnboundNumbers) {
  OutputChannel& printer = openLpt1();
  printer.putText("abc");
  table.close(0);
  table.close(2);
  table.close(256);
  EXPECT_TRUE(table.isOpen(1));
  table.close(1);
  table.close(1);
  EXPECT_FALSE(table.isOpen(1));
  EXPECT_EQ(lpt1().bytes, "abc");
  EXPECT_EQ(lpt1().closes, 1);
  EXPECT_EQ(table.printerState(Printer::kLpt1).column, 3);

  // Opened afresh: the paper still stands at column 3, so the fit rule
  // breaks the line first.
  OutputChannel& again = openLpt1();
  EXPECT_EQ(lpt1().opens, 2);
  EXPECT_EQ(again.column(), 3);
  again.printLine(repeated('z', 78));
  EXPECT_EQ(lpt1().bytes, "abc" + kCrLf + repeated('z', 78) + kCrLf);
}

TEST_F(PrinterFixture, ChannelsToOnePrinterShareItsColumn) {
  OutputChannel& first = openLpt1(1);
  table.open("LPT1:", 2, std::nullopt, FileMode::kOutput);
  OutputChannel& second = table.channel(2);
  table.open("lpt2:", 3, std::nullopt, FileMode::kOutput);
  OutputChannel& other = table.channel(3);

  first.putText(repeated('a', 70));
  EXPECT_EQ(second.column(), 70);
  EXPECT_EQ(other.column(), 0) << "each printer has its own column";
  // The second channel continues at column 70, and its 10 characters reach 80. The break resets
  // the shared column, which the first channel then sees as 0.
  second.putText(repeated('b', 10));
  EXPECT_EQ(first.column(), 0);
  EXPECT_EQ(lpt1().bytes, repeated('a', 70) + repeated('b', 10) + kCrLf);
  EXPECT_EQ(devices.device("LPT2").bytes, "");
}

TEST_F(PrinterFixture, CloseAllClosesEveryBoundNumber) {
  openLpt1(1);
  table.open("lpt1:", 200, std::nullopt, FileMode::kOutput);
  table.open("lpt3:", 255, std::nullopt, FileMode::kOutput);
  table.closeAll();
  for (const int number : {1, 200, 255}) {
    EXPECT_FALSE(table.isOpen(number)) << number;
  }
  // Numbers 1 and 200 both lead to LPT1, and each has its own open device to close, so the count
  // is 2. The second closeAll finds nothing bound and leaves it there.
  EXPECT_EQ(lpt1().closes, 2);
  EXPECT_EQ(devices.device("LPT3").closes, 1);
  EXPECT_EQ(lpt1().bytes, "");
  table.closeAll();
  EXPECT_EQ(lpt1().closes, 2);
}

// What reached the printer is only known for sure at its close (a file's
// flush, a print job's state): a close that says it did not is the
// printer's failure, and the channel is unbound all the same.
class CloseFailure : public PrinterFixture, public ::testing::WithParamInterface<FailureClass> {};

TEST_P(CloseFailure, IsThePrintersFailureAndUnbindsTheNumber) {
  OutputChannel& printer = openLpt1();
  printer.printLine("title");
  // Set only after the title has been written, so the error can come from nothing but the close.
  lpt1().closeResult = GetParam().failure;
  EXPECT_EQ(raised([&] { table.close(1); }), GetParam().error);
  EXPECT_FALSE(table.isOpen(1));
  EXPECT_EQ(lpt1().closes, 1);
  // The number was unbound although its close raised an error, so closing everything afterwards
  // must not reach the device again.
  table.closeAll();
  EXPECT_EQ(lpt1().closes, 1) << "closed once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseFailure,
    ::testing::Values(
        FailureClass{"OutOfPaper", DeviceWrite::kOutOfPaper, ErrorNumber::kOutOfPaper},
        FailureClass{"WriteFault", DeviceWrite::kWriteFault, ErrorNumber::kDeviceTimeout},
        FailureClass{"Other", DeviceWrite::kOtherFailure, ErrorNumber::kDeviceIoError},
        FailureClass{"NotTaken", DeviceWrite::kNotTaken, ErrorNumber::kDeviceIoError}),
    [](const auto& p) { return std::string(p.param.name); });

// Unlike close, closeAll swallows a failing close result and raises nothing, yet it still unbinds
// the number.
TEST_F(PrinterFixture, TheEndsClosingIgnoresWhatTheCloseFinds) {
  openLpt1();
  lpt1().closeResult = DeviceWrite::kOtherFailure;
  EXPECT_EQ(raised([&] { table.closeAll(); }), std::nullopt);
  EXPECT_FALSE(table.isOpen(1));
}

// The inner block ends the table's life before the checks, while the devices live on to be
// inspected. No close is called, so the one recorded comes from the table's destructor.
TEST(ChannelTableLife, EndOfTheTableClosesWhatIsOpen) {
  RecordingDevices devices;
  ThrowingEnding ending;
  {
    ChannelTable table(devices, ending);
    table.open("lpt1:", 1, std::nullopt, FileMode::kOutput);
  }
  EXPECT_EQ(devices.device("LPT1").closes, 1);
  EXPECT_FALSE(devices.device("LPT1").open);
}

}  // namespace
}  // namespace rp
