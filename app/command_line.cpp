#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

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

// One option. A row that stands alone must be the only argument (--help
// and --version answer without a run, so nothing may come with them).
// value: what the option's value is, as --help names it ("KNOTS"), or empty
// for an option without one; a value follows as the next argument or after
// "=".
// shortName: the same option in one letter ("-h"), or empty.
// help: its entry in --help (see HelpRow).
struct OptionRow {
  std::string_view name;
  std::string_view shortName;
  bool standsAlone;
  std::string_view value;
  // Stores the option (and its value) in the settings; returns the reason
  // the value is refused, or an empty text.
  std::string (*apply)(Settings& settings, std::string_view value);
  std::string_view help;
};

constexpr std::array kOptions{
    OptionRow{"--help", "-h", true, "",
              [](Settings& s, std::string_view) {
                s.help = true;
                return std::string();
              },
              "this help"},
    OptionRow{"--version", "", true, "",
              [](Settings& s, std::string_view) {
                s.version = true;
                return std::string();
              },
              "the program's version"},
    OptionRow{"--world", "", false, "",
              [](Settings& s, std::string_view) {
                s.world = true;
                return std::string();
              },
              "positions in every hemisphere, typed as a navigator\n"
              "writes them: 41 30.00N 071 00.00W, 33 51.5S 151 12.7E,\n"
              "41.5N 71W; the table shows N, S, E and W"},
    OptionRow{"--speed", "", false, "KNOTS",
              [](Settings& s, std::string_view value) {
                s.speed = parseSpeed(value);
                return s.speed ? std::string() : speedRefusal(value);
              },
              "the boat's speed in knots (6.5): each leg's time and the\n"
              "running time in the world table"},
    OptionRow{"--depart", "", false, "WHEN",
              [](Settings& s, std::string_view value) {
                s.departure = parseDeparture(value);
                s.departureAsTyped = value;
                return s.departure ? std::string() : departRefusal(value);
              },
              "the departure in ISO 8601: in UTC (2027-06-01T06:00Z),\n"
              "with an offset (2027-06-14T12:00-04:00) or in local time\n"
              "(2027-06-01T06:00); with --speed, the arrivals"},
    OptionRow{"--variation", "", false, "VAR",
              [](Settings& s, std::string_view value) {
                s.variation = parseVariation(value);
                return s.variation ? std::string() : variationRefusal(value);
              },
              "the magnetic variation (14.5W, 3E, 0): the magnetic\n"
              "course beside the true course"},
    OptionRow{"--route", "", false, "NAME",
              [](Settings& s, std::string_view name) {
                if (s.routeName) return std::string("--route is given twice");
                s.routeName = std::string(name);
                return std::string();
              },
              "the route of that name in the file, not its first"},
    OptionRow{"--last", "", false, "",
              [](Settings& s, std::string_view) {
                s.last = true;
                return std::string();
              },
              "the last trip, kept after every change, as the route file"},
    OptionRow{"--table", "", false, "ROUTE.gpx",
              [](Settings& s, std::string_view file) {
                if (s.table) return std::string("--table is given twice");
                s.table = std::string(file);
                return std::string();
              },
              "the route's table on standard output, no dialogue\n"
              "(- reads the route from standard input)"},
    OptionRow{"--history", "", false, "",
              [](Settings& s, std::string_view) {
                s.history = true;
                return std::string();
              },
              "the versions kept of the route file (or with --last of the\n"
              "last trip), newest first, numbered from 1"},
    OptionRow{"--restore", "", false, "N",
              [](Settings& s, std::string_view value) {
                s.restore = versionNumber(value);
                return s.restore ? std::string()
                                 : "--restore takes a version number from 1: --restore 1";
              },
              "puts version N of the history back in place of the file\n"
              "(the file as it was is kept first)"},
    OptionRow{"--show", "", false, "N",
              [](Settings& s, std::string_view value) {
                s.show = versionNumber(value);
                return s.show ? std::string() : "--show takes a version number from 1: --show 1";
              },
              "version N's table on standard output, as --table writes it"},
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

bool endsInGpx(std::string_view name) {
  if (name.size() < 5) return false;
  std::string end(name.substr(name.size() - 4));
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return end == ".gpx" && name[name.size() - 5] != '/';
}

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

const OptionRow* findOption(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.name == name || (!row.shortName.empty() && row.shortName == name)) return &row;
  }
  return nullptr;
}

// The name in a column of its own and the text beside it; after a name too
// long for its column the text starts on the next line.
void appendHelpRow(std::string& out, const HelpRow& row) {
  constexpr std::size_t kTextColumn = 22;
  const std::size_t start = out.size();
  out += "  ";
  out += row.name;
  std::string_view text = row.text;
  for (bool first = true; first || !text.empty(); first = false) {
    if (first && out.size() - start < kTextColumn) {
      out.append(kTextColumn - (out.size() - start), ' ');
    } else {
      out += '\n';
      out.append(kTextColumn, ' ');
    }
    const std::size_t end = std::min(text.find('\n'), text.size());
    out += text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  out += '\n';
}

}  // namespace

namespace {

// The one argument that is no option: the route file. Its name ends in
// .gpx, so that a slip (a trip's text file, a word) never becomes a GPX
// file made at the first change. The reason it is refused, or nothing.
std::string takeRouteFile(Settings& settings, std::string_view argument) {
  if (!endsInGpx(argument)) {
    return "a route file's name ends in .gpx: " + std::string(argument);
  }
  if (settings.routeFile) {
    return "one route file at a time";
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
  return {};
}

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> arguments) {
  CommandLine result;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (!argument.starts_with("-") && !argument.empty()) {
      result.error = takeRouteFile(result.settings, argument);
      if (!result.understood()) return result;
      continue;
    }
    std::string_view name = argument;
    std::string_view value;
    bool valueGiven = false;
    if (const std::size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      valueGiven = true;
    }
    const OptionRow* row = findOption(name);
    if (row == nullptr) {
      result.error = "unknown argument: " + std::string(argument);
      return result;
    }
    if (row->standsAlone && arguments.size() != 1) {
      result.error = std::string(row->name) + " stands alone";
      return result;
    }
    if (!row->value.empty() && !valueGiven) {
      if (i + 1 == arguments.size()) {
        result.error = std::string(row->name) + " needs a value";
        return result;
      }
      value = arguments[++i];
    } else if (row->value.empty() && valueGiven) {
      result.error = std::string(row->name) + " takes no value";
      return result;
    }
    if (std::string refused = row->apply(result.settings, value); !refused.empty()) {
      result.error = std::move(refused);
      result.valueRefused = true;
      return result;
    }
  }
  result.error = refusedTogether(result.settings);
  return result;
}

std::optional<int> answerWithoutRunning(const CommandLine& line, std::string_view version,
                                        std::FILE* out, std::FILE* err) {
  if (line.valueRefused) {
    std::fprintf(err, "%s\n", line.error.c_str());
    return 2;
  }
  if (!line.understood()) {
    std::fwrite(usageLine().data(), 1, usageLine().size(), err);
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
      "Options:\n";
  for (const OptionRow& option : kOptions) {
    std::string name = option.shortName.empty()
                           ? std::string(option.name)
                           : std::string(option.shortName) + ", " + std::string(option.name);
    if (!option.value.empty()) name += " " + std::string(option.value);
    appendHelpRow(text, HelpRow{name, option.help});
  }
  text += "\nFiles:\n";
  for (const HelpRow& file : kFiles) appendHelpRow(text, file);
  text += "\nEnvironment:\n";
  for (const HelpRow& setting : kEnvironment) appendHelpRow(text, setting);
  text +=
      "\n"
      "Exit status: 0 after quit or Ctrl-C, 255 after a failure, 2 for a bad argument\n"
      "or a route file refused.\n"
      "\n"
      "The manual page, man routeplotter, tells the whole dialogue, what the screen\n"
      "needs, the keys, the settings and every failure message.\n";
  return text;
}

}  // namespace rp
