#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace rp {

namespace {

// A version of the history, from 1; nothing for anything else.
std::optional<int> versionNumber(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 1 || text[0] == '+') {
    return std::nullopt;
  }
  return number;
}

// One option of the command line; a new option is one row of kOptions.
// Options are matched by their whole name only: an abbreviation that works
// today could name another option tomorrow.
struct OptionRow {
  std::string_view name;  // "--speed"
  char shortName = 0;     // 'h' for -h, or none
  // --help and --version answer without a run: nothing may come with them.
  bool standsAlone = false;
  // A second value would silently replace the first (a second route name).
  bool once = false;
  // The value as --help names it ("KNOTS"), or empty for a switch; it
  // follows as the next argument or after "=".
  std::string_view value = {};
  // The option with a right value, for the line that asks for one.
  std::string_view example = {};
  // Stores the option in the settings; returns the one-line refusal of a
  // wrong value, or an empty text.
  std::string (*apply)(Settings& settings, std::string_view value) = nullptr;
  // The entry in --help, in lines of at most 58 columns.
  std::string_view help = {};
};

constexpr std::array kOptions{
    OptionRow{.name = "--help",
              .shortName = 'h',
              .standsAlone = true,
              .apply =
                  [](Settings& s, std::string_view) {
                    s.help = true;
                    return std::string();
                  },
              .help = "this help"},
    OptionRow{.name = "--version",
              .standsAlone = true,
              .apply =
                  [](Settings& s, std::string_view) {
                    s.version = true;
                    return std::string();
                  },
              .help = "the program's version"},
    OptionRow{.name = "--world",
              .apply =
                  [](Settings& s, std::string_view) {
                    s.world = true;
                    return std::string();
                  },
              .help = "positions in every hemisphere, typed as a navigator\n"
                      "writes them: 41 30.00N 071 00.00W, 33 51.5S 151 12.7E,\n"
                      "41.5N 71W; the table shows N, S, E and W"},
    OptionRow{.name = "--speed",
              .value = "KNOTS",
              .example = kSpeedExample,
              .apply =
                  [](Settings& s, std::string_view value) {
                    s.speed = parseSpeed(value);
                    return s.speed ? std::string() : speedRefusal(value);
                  },
              .help = "the boat's speed in knots (6.5): each leg's time and the\n"
                      "running time in the world table"},
    OptionRow{.name = "--depart",
              .value = "WHEN",
              .example = kDepartExample,
              .apply =
                  [](Settings& s, std::string_view value) {
                    s.departure = parseDeparture(value);
                    s.departureAsTyped = value;
                    return s.departure ? std::string() : departRefusal(value);
                  },
              .help = "the departure in ISO 8601: in UTC (2027-06-01T06:00Z),\n"
                      "with an offset (2027-06-14T12:00-04:00) or in local time\n"
                      "(2027-06-01T06:00); with --speed, the arrivals"},
    OptionRow{.name = "--variation",
              .value = "VAR",
              .example = kVariationExample,
              .apply =
                  [](Settings& s, std::string_view value) {
                    s.variation = parseVariation(value);
                    return s.variation ? std::string() : variationRefusal(value);
                  },
              .help = "the magnetic variation (14.5W, 3E, 0): the magnetic\n"
                      "course beside the true course"},
    OptionRow{.name = "--route",
              .once = true,
              .value = "NAME",
              .example = "--route Home",
              .apply =
                  [](Settings& s, std::string_view name) {
                    s.routeName = std::string(name);
                    return std::string();
                  },
              .help = "the route of that name in the file, not its first"},
    OptionRow{.name = "--last",
              .apply =
                  [](Settings& s, std::string_view) {
                    s.last = true;
                    return std::string();
                  },
              .help = "the last trip, kept after every change, as the route file"},
    OptionRow{.name = "--table",
              .once = true,
              .value = "ROUTE.gpx",
              .example = "--table plan.gpx",
              .apply =
                  [](Settings& s, std::string_view file) {
                    s.table = std::string(file);
                    return std::string();
                  },
              .help = "the route's table on standard output, no dialogue\n"
                      "(- reads the route from standard input)"},
    OptionRow{.name = "--format",
              .once = true,
              .value = "FORMAT",
              .example = "--format csv",
              .apply =
                  [](Settings& s, std::string_view word) {
                    s.format = parseTableFormat(word);
                    return s.format ? std::string() : formatRefusal(word);
                  },
              .help = "how --table writes the table: text (as the screen\n"
                      "shows it, the default), csv (RFC 4180, for a\n"
                      "spreadsheet) or geojson (RFC 7946, for a map)"},
    OptionRow{.name = "--history",
              .apply =
                  [](Settings& s, std::string_view) {
                    s.history = true;
                    return std::string();
                  },
              .help = "the versions kept of the route file (or with --last of\n"
                      "the last trip), newest first, numbered from 1"},
    OptionRow{.name = "--restore",
              .once = true,
              .value = "N",
              .example = "--restore 1",
              .apply =
                  [](Settings& s, std::string_view value) {
                    s.restore = versionNumber(value);
                    return s.restore ? std::string()
                                     : "--restore takes a version number from 1: --restore 1";
                  },
              .help = "puts version N of the history back in place of the file\n"
                      "(the file as it was is kept first)"},
    OptionRow{.name = "--show",
              .once = true,
              .value = "N",
              .example = "--show 1",
              .apply =
                  [](Settings& s, std::string_view value) {
                    s.show = versionNumber(value);
                    return s.show ? std::string()
                                  : "--show takes a version number from 1: --show 1";
                  },
              .help = "version N's table on standard output, as --table writes it"},
};

// One entry of a list in --help: its name, and what it is in lines of at
// most 58 columns (the help fits 80 columns), split by line ends.
struct HelpRow {
  std::string_view name;
  std::string_view text;
};

constexpr std::array kEnvironment{
    HelpRow{"ROUTEPLOTTER_LPT1",
            "the printer: lp:QUEUE, lp: for the default queue, or a\n"
            "device node, named pipe or existing file (default: the\n"
            "default print queue, else /dev/lp0)"},
    HelpRow{"NO87",
            "a heading line, written once at start before the banner:\n"
            "the first line of the output when it goes to a pipe or a\n"
            "file (on a terminal the screen is cleared right after it)"},
};

constexpr std::array kFiles{
    HelpRow{"ROUTE.gpx",
            "a GPX file: its first route planned in the world run and\n"
            "saved after every change, the file as it was kept as\n"
            "ROUTE.gpx~ (made at the first change if it is missing)"},
    HelpRow{"last.gpx",
            "the last trip typed at the keyboard, kept after every\n"
            "change in $XDG_STATE_HOME/routeplotter (by default\n"
            "~/.local/state/routeplotter)"},
    HelpRow{"history/",
            "beside it: each route file as it was before a run's first\n"
            "save, the last 20 versions (64 MB at most) of each"},
};

// The name in a column of its own and the text beside it; after a name too
// long for its column the text starts on the next line.
void appendHelpRow(std::string& out, const HelpRow& row) {
  // The text starts after 22 columns, which with lines of at most 58 fills the 80 columns.
  // "--speed KNOTS" and its indent take 15, so 7 spaces follow; a name of 20 characters or more
  // leaves no room and sends the text to the next line.
  constexpr std::size_t kTextColumn = 22;
  // The string already holds the help written so far, so the width of this row is measured from
  // here.
  const std::size_t start = out.size();
  out += "  ";
  out += row.name;
  std::string_view text = row.text;
  // The first pass runs even for an empty text, so the row still gets its padding.
  for (bool first = true; first || !text.empty(); first = false) {
    if (first && out.size() - start < kTextColumn) {
      out.append(kTextColumn - (out.size() - start), ' ');
    } else {
      out += '\n';
      out.append(kTextColumn, ' ');
    }
    const std::size_t end = std::min(text.find('\n'), text.size());
    out += text.substr(0, end);
    // Drops the line and its line end. The last line has no line end, and the bound keeps the step
    // from going past the end of the text.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  out += '\n';
}

// Upper and lower case both count, folded by ASCII arithmetic so that no locale plays a part:
// "TRIP.GPX" passes. At least one character must come before the ending, and it may not be a
// slash, so ".gpx" and "trips/.gpx" are refused as names that are all ending.
bool endsInGpx(std::string_view name) {
  if (name.size() < 5) return false;
  std::string end(name.substr(name.size() - 4));
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return end == ".gpx" && name[name.size() - 5] != '/';
}

// A typed argument in a message, quoted, with any byte a terminal could
// take for a command escaped.
std::string quoted(std::string_view argument) { return "'" + shownValue(argument) + "'"; }

// The one argument that is no option: the route file. Its name ends in
// .gpx, so that a slip (a trip's text file, a word) never becomes a GPX
// file made at the first change. The reason it is refused, or nothing.
std::string takeRouteFile(Settings& settings, std::string_view argument) {
  if (!endsInGpx(argument)) {
    return "a route file's name ends in .gpx: " + quoted(argument);
  }
  if (settings.routeFile) {
    return "one route file at a time, not also " + quoted(argument);
  }
  settings.routeFile = std::string(argument);
  return {};
}

// The options that go together only in some ways: why these do not, or
// nothing.
std::string refusedTogether(const Settings& s) {
  if (s.table && (s.routeFile || s.last)) return "--table takes its route file alone";
  if (s.last && s.routeFile) return "--last is the route file: no other with it";
  if (s.routeName && !s.routeFile && !s.last && !s.table) return "--route needs a route file";
  if ((s.history ? 1 : 0) + (s.restore ? 1 : 0) + (s.show ? 1 : 0) > 1) {
    return "one of --history, --restore and --show at a time";
  }
  if (s.onHistory() && s.table) return "--table has no history: name the route file alone";
  if (s.onHistory() && !s.routeFile && !s.last) {
    return "--history, --restore and --show need a route file or --last";
  }
  if (s.format && !s.table) return "--format is the form of --table: give --table with it";
  return {};
}

// An option not known by the name typed; a beginning of names we have is
// shown their whole names, since we take no abbreviation.
std::string unknownOption(std::string_view typed) {
  std::string reason = "unknown option " + quoted(typed);
  std::string whole;
  if (typed.size() > 2 && typed.starts_with("--")) {
    for (const OptionRow& row : kOptions) {
      if (row.name.starts_with(typed)) whole += (whole.empty() ? "" : ", ") + std::string(row.name);
    }
  }
  if (!whole.empty()) reason += " (options are written in full: " + whole + ")";
  return reason;
}

// getopt_long reports an option by its index in kOptions past this value,
// above every character a short option can be.
constexpr int kFirstLongOption = 256;

// getopt_long's tables of kOptions: the long options, and the short ones
// after "-:" (operands returned in order as 1, a missing value as ':').
struct GetoptTables {
  std::array<option, kOptions.size() + 1> longOptions{};
  std::string shortOptions = "-:";

  GetoptTables() {
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
      const OptionRow& row = kOptions[i];
      longOptions[i] =
          option{row.name.substr(2).data(), row.value.empty() ? no_argument : required_argument,
                 nullptr, kFirstLongOption + static_cast<int>(i)};
      if (row.shortName != 0) shortOptions += row.shortName;
    }
  }
};

const OptionRow* rowOf(int code) {
  if (code >= kFirstLongOption && code < kFirstLongOption + static_cast<int>(kOptions.size())) {
    return &kOptions[static_cast<std::size_t>(code - kFirstLongOption)];
  }
  for (const OptionRow& row : kOptions) {
    if (row.shortName != 0 && row.shortName == code) return &row;
  }
  return nullptr;
}

// The option as typed, without a value after "=".
std::string_view typedName(std::string_view argument) {
  if (argument.starts_with("--")) return argument.substr(0, argument.find('='));
  return argument;
}

// Whether the argument names the row in full: "--speed", "--speed=6.5" or
// "-h", never "--spe" or "-hh".
bool namesInFull(std::string_view argument, const OptionRow& row) {
  if (argument.starts_with("--")) return typedName(argument) == row.name;
  return row.shortName != 0 && argument.size() == 2 && argument[1] == row.shortName;
}

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> arguments) {
  static const GetoptTables tables;
  // getopt_long permutes only the array of pointers, never the texts.
  std::vector<char*> argv{const_cast<char*>("routeplotter")};
  for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  CommandLine result;
  auto refuse = [&result](std::string reason) {
    result.error = "routeplotter: " + std::move(reason);
    return result;
  };
  std::array<bool, kOptions.size()> seen{};
  // getopt_long keeps its place in globals: 0 starts a new scan.
  optind = 0;
  opterr = 0;
  for (;;) {
    // Every option is a whole argument, so the one read next is at optind.
    const int at = std::max(optind, 1);
    const int code = getopt_long(argc, argv.data(), tables.shortOptions.c_str(),
                                 tables.longOptions.data(), nullptr);
    if (code == -1) break;
    if (code == 1) {
      if (std::string refused = takeRouteFile(result.settings, optarg); !refused.empty()) {
        return refuse(std::move(refused));
      }
      continue;
    }
    const std::string_view argument = argv[static_cast<std::size_t>(at)];
    const OptionRow* row = rowOf(code == '?' || code == ':' ? optopt : code);
    if (row == nullptr || !namesInFull(argument, *row)) {
      return refuse(unknownOption(typedName(argument)));
    }
    if (code == ':') {
      return refuse(std::string(row->name) + " needs a value, for example " +
                    std::string(row->example));
    }
    if (code == '?') return refuse(std::string(row->name) + " takes no value");
    if (row->standsAlone && arguments.size() != 1) {
      return refuse(std::string(row->name) + " takes no other argument");
    }
    const auto index = static_cast<std::size_t>(row - kOptions.data());
    if (row->once && seen[index]) return refuse(std::string(row->name) + " is given twice");
    seen[index] = true;
    if (std::string refused = row->apply(result.settings, optarg != nullptr ? optarg : "");
        !refused.empty()) {
      result.error = std::move(refused);
      result.valueRefused = true;
      return result;
    }
  }
  // After "--" every argument is a route file, even one that begins with -.
  for (int i = optind; i < argc; ++i) {
    if (std::string refused = takeRouteFile(result.settings, argv[static_cast<std::size_t>(i)]);
        !refused.empty()) {
      return refuse(std::move(refused));
    }
  }
  if (std::string refused = refusedTogether(result.settings); !refused.empty()) {
    return refuse(std::move(refused));
  }
  return result;
}

std::optional<int> answerWithoutRunning(const CommandLine& line, std::string_view version,
                                        std::FILE* out, std::FILE* err) {
  if (!line.understood()) {
    std::fprintf(err, "%s\n", line.error.c_str());
    if (!line.valueRefused) std::fwrite(usageLine().data(), 1, usageLine().size(), err);
    return 2;
  }
  if (line.settings.help) {
    const std::string text = helpText();
    std::fwrite(text.data(), 1, text.size(), out);
  } else if (line.settings.version) {
    std::fprintf(out, "routeplotter %.*s\n", static_cast<int>(version.size()), version.data());
  } else {
    return std::nullopt;
  }
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return 0;
  const int error = errno;
  std::fprintf(err, "routeplotter: cannot write to standard output: %s\n", std::strerror(error));
  return 1;
}

std::string_view usageLine() {
  return "usage: routeplotter [OPTION]... [ROUTE.gpx]   (routeplotter --help tells them)\n";
}

std::optional<PassagePlan> passagePlanOf(const Settings& settings, TimeZone& zone,
                                         std::string& refusal) {
  PassagePlan plan;
  plan.speed = settings.speed;
  plan.variation = settings.variation;
  // Without --depart the zone is not asked and the plan has no departure, which is no refusal. The
  // refusal text is written only when nothing is returned.
  if (settings.departure) {
    plan.departure = resolveDeparture(*settings.departure, zone);
    if (!plan.departure) {
      refusal = skippedDepartureRefusal(settings.departureAsTyped);
      return std::nullopt;
    }
  }
  return plan;
}

std::string helpText() {
  std::string text =
      "routeplotter: a text-mode passage planner.\n"
      "\n" +
      std::string(usageLine()) +
      "\n"
      "Type a leg number (0 for the point of departure) at \"leg:\", then its\n"
      "position as ddmmmm ddmmmm (degrees and hundredths of a minute, latitude\n"
      "then longitude, north and west positive); q ends the entry and shows\n"
      "distance, running total and course for every leg.\n"
      "\n"
      "Options (written in full; -- ends them, so a route file may begin with -):\n";
  for (const OptionRow& option : kOptions) {
    std::string name = option.shortName == 0
                           ? std::string(option.name)
                           : std::string{'-', option.shortName} + ", " + std::string(option.name);
    if (!option.value.empty()) name += " " + std::string(option.value);
    appendHelpRow(text, HelpRow{name, option.help});
  }
  text += "\nFiles:\n";
  for (const HelpRow& file : kFiles) appendHelpRow(text, file);
  text += "\nEnvironment:\n";
  for (const HelpRow& setting : kEnvironment) appendHelpRow(text, setting);
  text +=
      "\n"
      "Exit status: 0 after quit or Ctrl-C; 1 when standard output cannot be written\n"
      "(--help, --version, --table); 2 for a bad argument or a route file refused;\n"
      "255 after a failure; 128+N when ended by signal N.\n"
      "\n"
      "The manual page, man routeplotter, tells the whole dialogue, what the screen\n"
      "needs, the keys, the settings and every failure message.\n";
  return text;
}

}  // namespace rp
