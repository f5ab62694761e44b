/*
 * Checks how a command line becomes settings or a refusal, and what is then written and returned
 * as the exit status. The first tests look at the result of parseCommandLine alone: a table of
 * whole command lines, the passage plan options, and values that are refused. The Answer fixture
 * passes the parsed line on to answerWithoutRunning with two in-memory streams, so that a test can
 * compare the status and the exact text of both. Status 0 is an answer given, 1 an answer that
 * could not be written, 2 a refused line, and no status means that the program is to run.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/fakes/captured_streams.h"

namespace rp {
namespace {

// One command line and what it must come to: the settings, or a refusal.
struct Vector {
  // The words after the program name, so an empty list is the program started without arguments.
  std::vector<const char*> arguments;
  bool understood;
  // Compared only when the line is understood; the refused rows leave it at its defaults.
  Settings settings;
};

// What a vector names in a failure message.
std::string shown(const std::vector<const char*>& arguments) {
  std::string text = "routeplotter";
  // The quotes keep an empty argument visible: "--speed" with an empty value shows as routeplotter
  // '--speed' ''.
  for (const char* argument : arguments) text += std::string(" '") + argument + "'";
  return text;
}

// Like the helpers below, starts from default settings and changes only what the options should
// change. A row therefore also fails when an option disturbs another compared setting.
Settings help() {
  Settings s;
  s.help = true;
  return s;
}

Settings version() {
  Settings s;
  s.version = true;
  return s;
}

Settings world() {
  Settings s;
  s.world = true;
  return s;
}

// An empty name means that no --route was given, which differs from a route whose name is an odd
// text such as "--".
Settings route(const char* file, std::optional<std::string> name) {
  Settings s;
  s.routeFile = file;
  s.routeName = std::move(name);
  return s;
}

Settings last() {
  Settings s;
  s.last = true;
  return s;
}

Settings table(const char* file) {
  Settings s;
  s.table = file;
  return s;
}

// Built on table because a format is accepted only together with --table.
Settings formatted(const char* file, TableFormat format) {
  Settings s = table(file);
  s.format = format;
  return s;
}

// The place of a word decides its meaning. In "--route -- plan.gpx" the "--" is the value of
// --route, so the route is named "--" and plan.gpx is still the file. In "-- --help" the options
// have ended, so "--help" is taken as a file name and refused for not ending in .gpx.
const Vector kVectors[] = {
    {{}, true, Settings{}},
    {{"--world"}, true, world()},
    // --world is a switch: no value, once.
    {{"--world=yes"}, false, {}},
    {{"--world", "--help"}, false, {}},
    {{"--World"}, false, {}},
    {{"--help"}, true, help()},
    {{"-h"}, true, help()},
    {{"--version"}, true, version()},
    // --help and --version answer alone.
    {{"--help", "--version"}, false, {}},
    {{"--version", "--help"}, false, {}},
    {{"--help", "--help"}, false, {}},
    {{"-h", "--version"}, false, {}},
    {{"-h", "-h"}, false, {}},
    {{"trip.txt", "-h"}, false, {}},
    // Options are whole words, of the case they are written in, without a value.
    {{"--hel"}, false, {}},
    {{"--HELP"}, false, {}},
    {{"--help=yes"}, false, {}},
    {{"--version="}, false, {}},
    {{"-x"}, false, {}},
    {{"-H"}, false, {}},
    {{"-hh"}, false, {}},
    {{"-h=1"}, false, {}},
    {{"--h"}, false, {}},
    {{"-"}, false, {}},
    // "--" ends the options: what follows is the route file, whatever it
    // begins with.
    {{"--"}, true, Settings{}},
    {{"--", "-odd.gpx"}, true, route("-odd.gpx", std::nullopt)},
    {{"--route", "Home", "--", "--last.gpx"}, true, route("--last.gpx", "Home")},
    {{"--", "--help"}, false, {}},
    {{"--help", "--"}, false, {}},
    {{"--", "a.gpx", "--"}, false, {}},
    // A value may be any text, even one that looks like an option.
    {{"--route", "--", "plan.gpx"}, true, route("plan.gpx", "--")},
    {{"--table", "-h"}, true, table("-h")},
    {{""}, false, {}},
    {{"trip.txt"}, false, {}},
    {{"trip.txt", "--help"}, false, {}},
    // A route file, the last trip, a route by name, the table.
    {{"plan.gpx"}, true, route("plan.gpx", std::nullopt)},
    {{"charts/Plan.GPX"}, true, route("charts/Plan.GPX", std::nullopt)},
    {{"--route", "Home", "plan.gpx"}, true, route("plan.gpx", "Home")},
    {{"plan.gpx", "--route=Home"}, true, route("plan.gpx", "Home")},
    {{"--last"}, true, last()},
    {{"--table", "plan.gpx"}, true, table("plan.gpx")},
    {{"--table", "-"}, true, table("-")},
    {{"--table=-"}, true, table("-")},
    {{".gpx"}, false, {}},
    {{"charts/.gpx"}, false, {}},
    {{"plan.gpx", "other.gpx"}, false, {}},
    {{"plan.gpx", "--last"}, false, {}},
    {{"--table", "a.gpx", "b.gpx"}, false, {}},
    {{"--table", "a.gpx", "--last"}, false, {}},
    {{"--table"}, false, {}},
    {{"--route", "Home"}, false, {}},
    {{"--route", "a", "--route", "b", "plan.gpx"}, false, {}},
    {{"--last=yes"}, false, {}},
    // Options are never abbreviated, even where only one would fit.
    {{"--wor"}, false, {}},
    {{"--vers"}, false, {}},
    {{"--ta", "plan.gpx"}, false, {}},
    {{"--rout=Home", "plan.gpx"}, false, {}},
    {{"plan.gpx", "--help"}, false, {}},
    // The table's form, with the table only.
    {{"--table", "plan.gpx", "--format", "csv"}, true, formatted("plan.gpx", TableFormat::kCsv)},
    {{"--format=geojson", "--table", "-"}, true, formatted("-", TableFormat::kGeoJson)},
    {{"--table", "-", "--format", "text"}, true, formatted("-", TableFormat::kText)},
    {{"--format", "csv"}, false, {}},
    {{"--format", "csv", "plan.gpx"}, false, {}},
    {{"--table", "plan.gpx", "--format"}, false, {}},
    {{"--table", "plan.gpx", "--format", "CSV"}, false, {}},
    {{"--table", "plan.gpx", "--format", "csv", "--format", "csv"}, false, {}},
};

TEST(CommandLineTest, EveryVectorGivesItsSettingsOrIsRefused) {
  for (const Vector& vector : kVectors) {
    SCOPED_TRACE(shown(vector.arguments));
    const CommandLine line = parseCommandLine(vector.arguments);
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the parser's
    // own error text is printed with the failure.
    EXPECT_EQ(line.understood(), vector.understood) << line.error;
    if (!line.understood()) continue;
    // A new setting needs its own comparison here, or the table cannot notice it. Speed, departure
    // and variation are not compared in this loop; the next test looks at them.
    EXPECT_EQ(line.settings.help, vector.settings.help);
    EXPECT_EQ(line.settings.version, vector.settings.version);
    EXPECT_EQ(line.settings.world, vector.settings.world);
    EXPECT_EQ(line.settings.routeFile, vector.settings.routeFile);
    EXPECT_EQ(line.settings.routeName, vector.settings.routeName);
    EXPECT_EQ(line.settings.last, vector.settings.last);
    EXPECT_EQ(line.settings.table, vector.settings.table);
    EXPECT_EQ(line.settings.format, vector.settings.format);
  }
}

TEST(CommandLineTest, ThePassagePlanOptions) {
  // Mixes both ways to give a value, the next word and the "=" form, in one line.
  const std::vector<const char*> all{"--speed", "6.5", "--depart=2027-06-14T12:00-04:00",
                                     "--variation", "14.5W"};
  const CommandLine line = parseCommandLine(all);
  ASSERT_TRUE(line.understood()) << line.error;
  EXPECT_TRUE(line.settings.planned());
  // The expected value comes from the parser of that option, so this shows that the text reaches
  // the right setting, not what number it stands for.
  EXPECT_EQ(line.settings.speed, parseSpeed("6.5"));
  EXPECT_EQ(line.settings.departure, parseDeparture("2027-06-14T12:00-04:00"));
  // The text is kept letter for letter beside the parsed time, its offset from UTC included.
  EXPECT_EQ(line.settings.departureAsTyped, "2027-06-14T12:00-04:00");
  EXPECT_EQ(line.settings.variation, parseVariation("14.5W"));
  EXPECT_FALSE(parseCommandLine(std::vector<const char*>{}).settings.planned());
  // The later of two values holds.
  const CommandLine twice = parseCommandLine(std::vector<const char*>{"--speed=5", "--speed=6"});
  // Unlike --route, --table and --format, which are refused when given twice.
  EXPECT_EQ(twice.settings.speed, parseSpeed("6"));
}

TEST(CommandLineTest, ARefusedValueIsItsOwnOneLineMessage) {
  struct Case {
    std::vector<const char*> arguments;
    // The option that the message must name. It need not be the first on the line: with a good
    // --speed before a bad --variation, the message is about --variation.
    const char* option;
  };
  // The entries spell out Case because a loop over a braced list takes its element type from them.
  // An empty value still counts as a value: "--speed" followed by an empty word is a refused
  // value, while "--speed" as the last word is a usage error.
  for (const Case& c : {
           Case{{"--speed", "0"}, "--speed"},
           Case{{"--speed", "-3"}, "--speed"},
           Case{{"--speed=abc"}, "--speed"},
           Case{{"--speed", "1e400"}, "--speed"},
           Case{{"--speed", ""}, "--speed"},
           Case{{"--depart", "2027-02-30T06:00"}, "--depart"},
           Case{{"--depart", "06:00"}, "--depart"},
           Case{{"--variation", "200W"}, "--variation"},
           Case{{"--variation=14.5X"}, "--variation"},
           Case{{"--speed", "6.5", "--variation", "14.5X"}, "--variation"},
           Case{{"--table", "a.gpx", "--format", "xml"}, "--format"},
           Case{{"--table", "a.gpx", "--format="}, "--format"},
           Case{{"--format", "json", "--table", "a.gpx"}, "--format"},
       }) {
    SCOPED_TRACE(shown(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_FALSE(line.understood());
    // Tells a bad value from a misused option; the two get different answers on standard error,
    // the first without the usage line.
    EXPECT_TRUE(line.valueRefused);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The opening quote at its end shows that the refused value follows the option's name.
    EXPECT_EQ(line.error.rfind(std::string("routeplotter: ") + c.option + " \"", 0), 0U)
        << line.error;
  }
  // Without its value the option is a usage error, as any other slip.
  const CommandLine bare = parseCommandLine(std::vector<const char*>{"--speed"});
  EXPECT_FALSE(bare.understood());
  EXPECT_FALSE(bare.valueRefused);
}

// The two streams of one answer, in memory.
class Answer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test writes to a null
    // stream.
    ASSERT_NE(out_, nullptr);
    ASSERT_NE(err_, nullptr);
  }

  // The result is the exit status, or empty when the line asks for nothing but to run the program.
  // The version is a fixed text, so that the expected output does not change with releases.
  std::optional<int> answer(std::vector<const char*> arguments) {
    return answerWithoutRunning(parseCommandLine(arguments), "1.2.3", out_, err_);
  }

  static std::string contents(std::FILE* stream) {
    return testing::CapturedStreams::contents(stream);
  }

  testing::CapturedStreams streams_;
  // References, not copies: a test that assigns a new file to out_ replaces the one inside
  // streams_.
  std::FILE*& out_ = streams_.out;
  std::FILE*& err_ = streams_.err;
};

TEST_F(Answer, HelpAndVersionGoToStandardOutputWithStatusZero) {
  // An empty result is not equal to 0, so this also proves that the line was answered without
  // running the program.
  EXPECT_EQ(answer({"--help"}), 0);
  EXPECT_EQ(contents(out_), helpText());
  EXPECT_EQ(contents(err_), "");
  // A fresh file, since the version would otherwise be compared together with the help text
  // written before it.
  std::fclose(out_);
  out_ = std::tmpfile();
  ASSERT_NE(out_, nullptr);
  EXPECT_EQ(answer({"--version"}), 0);
  EXPECT_EQ(contents(out_), "routeplotter 1.2.3\n");
}

TEST_F(Answer, ShortHIsHelp) {
  EXPECT_EQ(answer({"-h"}), 0);
  EXPECT_EQ(contents(out_), helpText());
  EXPECT_EQ(contents(err_), "");
}

// Every option and setting in its own entry, and not a line that an 80-column
// terminal would wrap.
TEST(HelpTextTest, NamesEveryOptionWithItsValueAndFitsEightyColumns) {
  const std::string text = helpText();
  for (const char* entry :
       {"\n  -h, --help          ", "\n  --version           ", "\n  --world             ",
        "\n  --speed KNOTS       ", "\n  --depart WHEN       ", "\n  --variation VAR     ",
        "\n  --route NAME        ", "\n  --last              ", "\n  --table ROUTE.gpx   ",
        "\n  ROUTEPLOTTER_LPT1   ", "\n  NO87                "}) {
    // An entry starts with a line end and is padded to 22 columns. An option merely mentioned in
    // running text does not match, and neither does one whose description starts further left.
    EXPECT_NE(text.find(entry), std::string::npos) << entry;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    // The line end itself is not counted, so a line of exactly 80 bytes passes.
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
  }
  // start is left just behind the last line end. For "ab\ncd" that is 3 while the size is 5, so
  // unfinished last text fails here, text the loop never measured.
  EXPECT_EQ(start, text.size()) << "the text ends with a line end";
}

TEST_F(Answer, ARefusedLineSaysWhatIsWrongThenGivesTheUsageLineWithStatusTwo) {
  struct Case {
    std::vector<const char*> arguments;
    const char* reason;
  };
  // Only a true beginning of an option earns the hint with the full names: "--wor" does, "--wrld"
  // and "--World" do not. A long option is named without its "=" part, but "-h=1" is quoted whole.
  // The escape byte in a file name must come out as the four characters \x1B, so that the terminal
  // does not act on it.
  for (const Case& c : {
           Case{{"--wrld"}, "unknown option '--wrld'"},
           Case{{"--wrld=1"}, "unknown option '--wrld'"},
           Case{{"--wor"}, "unknown option '--wor' (options are written in full: --world)"},
           Case{{"--h"}, "unknown option '--h' (options are written in full: --help, --history)"},
           Case{{"--ver=1"}, "unknown option '--ver' (options are written in full: --version)"},
           Case{{"--sp", "6"}, "unknown option '--sp' (options are written in full: --speed)"},
           Case{{"--World"}, "unknown option '--World'"},
           Case{{"-x"}, "unknown option '-x'"},
           Case{{"-hh"}, "unknown option '-hh'"},
           Case{{"-h=1"}, "unknown option '-h=1'"},
           Case{{"--speed"}, "--speed needs a value, for example --speed 6.5"},
           Case{{"--depart"}, "--depart needs a value, for example --depart 2027-06-01T06:00Z"},
           Case{{"--variation"}, "--variation needs a value, for example --variation 14.5W"},
           Case{{"--route"}, "--route needs a value, for example --route Home"},
           Case{{"plan.gpx", "--table"}, "--table needs a value, for example --table plan.gpx"},
           Case{{"--table", "a.gpx", "--format"},
                "--format needs a value, for example --format csv"},
           Case{{"--world=yes"}, "--world takes no value"},
           Case{{"--help=1"}, "--help takes no value"},
           Case{{"--version="}, "--version takes no value"},
           Case{{"--version", "--version"}, "--version takes no other argument"},
           Case{{"plan.gpx", "-h"}, "--help takes no other argument"},
           Case{{"--help", "--"}, "--help takes no other argument"},
           Case{{"trip.txt"}, "a route file's name ends in .gpx: 'trip.txt'"},
           Case{{""}, "a route file's name ends in .gpx: ''"},
           Case{{"-"}, "a route file's name ends in .gpx: '-'"},
           Case{{"charts/.gpx"}, "a route file's name ends in .gpx: 'charts/.gpx'"},
           Case{{"trip\x1b[2J.txt"}, "a route file's name ends in .gpx: 'trip\\x1B[2J.txt'"},
           Case{{"--", "--help"}, "a route file's name ends in .gpx: '--help'"},
           Case{{"a.gpx", "b.gpx"}, "one route file at a time, not also 'b.gpx'"},
           Case{{"--", "a.gpx", "--"}, "a route file's name ends in .gpx: '--'"},
           Case{{"--last", "a.gpx"}, "--last is the route file: no other with it"},
           Case{{"--table", "a.gpx", "--last"}, "--table takes its route file alone"},
           Case{{"--table", "a.gpx", "b.gpx"}, "--table takes its route file alone"},
           Case{{"--route", "Home"}, "--route needs a route file"},
           Case{{"--route", "a", "--route", "b", "x.gpx"}, "--route is given twice"},
           Case{{"--table", "a.gpx", "--table=b.gpx"}, "--table is given twice"},
           Case{{"--format", "csv"}, "--format is the form of --table: give --table with it"},
           Case{{"--table", "a.gpx", "--format=csv", "--format=text"}, "--format is given twice"},
       }) {
    SCOPED_TRACE(shown(c.arguments));
    // Both steps are needed before the next case. Without the rewind the new message would start
    // at the old offset; without the cut the tail of a longer earlier message would stay behind
    // it.
    std::rewind(err_);
    ASSERT_EQ(ftruncate(fileno(err_), 0), 0);
    EXPECT_EQ(answer(c.arguments), 2);
    EXPECT_EQ(contents(out_), "");
    // Compares the whole stream, so an extra line fails too. usageLine brings its own line end.
    EXPECT_EQ(contents(err_),
              std::string("routeplotter: ") + c.reason + "\n" + std::string(usageLine()));
  }
  // The loop takes the usage line from the same function as the program does, so its wording is
  // pinned only here.
  EXPECT_EQ(usageLine(),
            "usage: routeplotter [OPTION]... [ROUTE.gpx]   (routeplotter --help tells them)\n");
}

TEST_F(Answer, ARefusedValueIsAnsweredWithItsRefusalAndStatusTwo) {
  EXPECT_EQ(answer({"--speed", "abc"}), 2);
  EXPECT_EQ(contents(out_), "");
  // The refusal stands alone, without the usage line that a misused option gets.
  EXPECT_EQ(contents(err_), speedRefusal("abc") + "\n");
  std::rewind(err_);
  ASSERT_EQ(ftruncate(fileno(err_), 0), 0);
  EXPECT_EQ(answer({"--speed=6,5"}), 2);
  // Spells the message out in full, because the check above takes its text from speedRefusal
  // itself. The value is quoted as typed, with its decimal comma.
  EXPECT_EQ(contents(err_),
            "routeplotter: --speed \"6,5\" refused: the speed in knots is a decimal from 0.1 to "
            "1000, for example --speed 6.5\n");
}

TEST_F(Answer, NoOptionRunsTheProgramAndWritesNothing) {
  EXPECT_EQ(answer({}), std::nullopt);
  EXPECT_EQ(contents(out_), "");
  EXPECT_EQ(contents(err_), "");
}

TEST_F(Answer, AnAnswerThatCannotBeWrittenFailsWithAMessage) {
  // This Linux device opens normally but fails each write for lack of space. The short text fits
  // the stream's buffer, so the error appears only when the buffer is flushed, and status 1 shows
  // that the answer waits for that result.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(answerWithoutRunning(parseCommandLine(std::vector<const char*>{"--version"}), "1.2.3",
                                 full, err_),
            1);
  std::fclose(full);
  EXPECT_EQ(contents(err_),
            "routeplotter: cannot write to standard output: No space left on device\n");
}

}  // namespace
}  // namespace rp
