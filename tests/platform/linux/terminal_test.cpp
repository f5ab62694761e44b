#include "platform/linux/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/cp437.h"
#include "platform/linux/sanitizer_build.h"
#include "platform/linux/write.h"
#include "tests/fakes/emulator.h"

namespace rp {
namespace {

// The xterm-256color strings the expectations are written in.
const std::string kEsc = "\x1b";
const std::string kAttributes = "\x1b(B\x1b[m\x1b[37m\x1b[40m";  // sgr0, setaf 7, setab 0
std::string cup(int row, int column) {
  return kEsc + "[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// A pseudo-terminal: the program's side (slave) and the terminal's (master).
class Pty {
 public:
  explicit Pty(int columns = 80, int rows = 25) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) master = slave = -1;
    initialModes = modes();
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  // Everything the program has sent so far.
  std::string drain(int waitMs = 30) const {
    std::string out;
    for (;;) {
      pollfd in{master, POLLIN, 0};
      if (poll(&in, 1, waitMs) <= 0) return out;
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return out;
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // What the terminal shows until it has shown `text`, however long a busy
  // machine takes; at most timeoutMs.
  std::string drainUntil(std::string_view text, int timeoutMs = 10000) const {
    std::string out;
    for (int waited = 0; out.find(text) == std::string::npos && waited < timeoutMs;
         waited += 10) {
      out += drain(10);
    }
    return out + drain();
  }
  void type(const std::string& keys) const {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The terminal's modes now.
  termios modes() const {
    termios now{};
    tcgetattr(slave, &now);
    return now;
  }
  // Every mode as it was before any program had the terminal.
  bool modesAsAtStart() const {
    const termios now = modes();
    return now.c_iflag == initialModes.c_iflag && now.c_oflag == initialModes.c_oflag &&
           now.c_lflag == initialModes.c_lflag && now.c_cflag == initialModes.c_cflag &&
           std::memcmp(now.c_cc, initialModes.c_cc, sizeof now.c_cc) == 0;
  }
  int master = -1;
  int slave = -1;
  termios initialModes{};
};

TerminalOptions xterm(bool utf8 = true) { return {"xterm-256color", utf8}; }

// The bytes that are not part of an escape sequence.
std::string textOutside(const std::string& out) {
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\x1b') {
      text.push_back(out[i]);
      continue;
    }
    ++i;
    if (i >= out.size()) break;
    if (out[i] == '[') {
      while (++i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) {
      }
    } else if (out[i] == '(' || out[i] == ')') {
      ++i;
    }
  }
  return text;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(pty.slave, 0); }
  // Cursor hidden and attributes sent, so later output shows only itself.
  void settle(LinuxTerminal& terminal) {
    terminal.screen().setCursorShape(CursorShape::kHidden);
    terminal.screen().writeCells({25, 1}, "");
    terminal.screen().writeRepeated({25, 1}, ' ', 0);
    terminal.screen().flush();
    pty.drain();
  }
  Pty pty;
};

TEST_F(TerminalTest, WriteCellsAddressesOnceThenSendsGlyphsAsUtf8) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  ASSERT_TRUE(terminal.screen().available());
  terminal.screen().writeCells({3, 5}, "ab\xf8");
  terminal.screen().flush();
  EXPECT_EQ(pty.drain(), kAttributes + cup(3, 5) + "ab\xc2\xb0");

  // Straight on from where the cursor stands: no address.
  terminal.screen().writeCells({3, 8}, "c");
  terminal.screen().writeCells({4, 1}, "d");
  terminal.screen().flush();
  EXPECT_EQ(pty.drain(), "c" + cup(4, 1) + "d");
}

TEST_F(TerminalTest, NoControlByteReachesTheTerminalOutsideEscapeSequences) {
  std::string text;
  for (int byte = 0; byte < 32; ++byte) text.push_back(static_cast<char>(byte));
  text += "\x7f\xff\xf8";
  std::string expectedGlyphs;
  for (char c : text) expectedGlyphs += cp437::utf8Glyph(static_cast<std::uint8_t>(c));

  for (bool utf8 : {true, false}) {
    Pty local;
    LinuxTerminal terminal(local.slave, local.slave, xterm(utf8));
    terminal.screen().writeCells({2, 1}, text);
    terminal.screen().writeRepeated({3, 1}, 196, 3);
    terminal.screen().setCursor({2, 1});
    terminal.screen().flush();
    const std::string out = local.drain();
    const std::string visible = textOutside(out);
    for (char c : visible) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 32 && byte != 127) << "byte " << int{byte} << (utf8 ? " utf8" : " acs");
    }
    if (utf8) {
      EXPECT_EQ(visible, expectedGlyphs + "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80");
    } else {
      // ASCII where there is an equivalent, the line-drawing set where the
      // terminal's acsc has the glyph, "?" for the rest (xterm's set has no
      // arrows).
      EXPECT_EQ(out.find(cup(2, 1) + " ???\x1b(0`\x1b(B??\x1b(0~\x1b(B?"), kAttributes.size());
      EXPECT_NE(out.find("\x1b(0f\x1b(B"), std::string::npos);    // 248, the degree sign
      EXPECT_NE(out.find("\x1b(0qqq\x1b(B"), std::string::npos);  // 196, horizontal lines
      EXPECT_EQ(visible.find_first_not_of(" ?`~fq"), std::string::npos) << visible;
    }
  }
}

TEST_F(TerminalTest, EchoOfOneGlyphBetweenHideAndShowCostsOnlyTheGlyph) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  terminal.screen().setCursorShape(CursorShape::kHidden);
  terminal.screen().writeCells({1, 1}, "leg:");
  terminal.screen().setCursor({1, 5});
  terminal.screen().setCursorShape(CursorShape::kUnderline);
  terminal.screen().flush();
  const std::string prompt = pty.drain();
  EXPECT_NE(prompt.find("\x1b[4 q"), std::string::npos) << "steady underline through Ss";

  auto echo = [&terminal](ScreenPosition at, const char* glyph, ScreenPosition after) {
    terminal.screen().setCursorShape(CursorShape::kHidden);
    terminal.screen().writeCells(at, glyph);
    terminal.screen().setCursor(after);
    terminal.screen().setCursorShape(CursorShape::kUnderline);
    terminal.screen().flush();
  };
  echo({1, 5}, "1", {1, 6});
  const std::string typed = pty.drain();
  EXPECT_EQ(typed, "1");
  std::cout << "echo of one glyph after the typed text: " << typed.size() << " byte(s)\n";

  // In the last column the terminal's cursor is left uncertain: one address.
  echo({1, 79}, "y", {1, 80});
  pty.drain();
  echo({1, 80}, "x", {1, 80});
  const std::string lastColumn = pty.drain();
  EXPECT_EQ(lastColumn, "x" + cup(1, 80));
  std::cout << "echo of one glyph in the last column: " << lastColumn.size() << " byte(s)\n";

  // Insert mode shows a block; back to overwrite an underline.
  terminal.screen().setCursorShape(CursorShape::kInsertBlock);
  terminal.screen().flush();
  EXPECT_EQ(pty.drain(), "\x1b[2 q");
  terminal.screen().flush();
  EXPECT_EQ(pty.drain(), "");
}

TEST_F(TerminalTest, HidingIsSentBeforeTheDrawing) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  terminal.screen().setCursorShape(CursorShape::kUnderline);
  terminal.screen().flush();
  pty.drain();
  terminal.screen().writeCells({5, 1}, "abc");
  terminal.screen().setCursorShape(CursorShape::kHidden);
  terminal.screen().flush();
  const std::string out = pty.drain();
  EXPECT_EQ(out.rfind("\x1b[?25l", 0), 0u) << out;
}

TEST_F(TerminalTest, ScrollUpUsesAScrollRegionAndIndex) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  settle(terminal);
  terminal.screen().writeCells({2, 1}, "second");
  terminal.screen().flush();
  pty.drain();
  terminal.screen().scrollUp(1, 24, 1);
  terminal.screen().writeCells({24, 1}, "z");
  terminal.screen().flush();
  EXPECT_EQ(pty.drain(), "\x1b[1;24r" + cup(24, 1) + "\n" + "\x1b[1;25r" + cup(24, 1) + "z");

  terminal.screen().scrollUp(3, 10, 2);
  terminal.screen().flush();
  EXPECT_EQ(pty.drain(), "\x1b[3;10r" + cup(10, 1) + "\n\n" + "\x1b[1;25r");
}

// Rows of a screen drawn by redraw(): each row starts with its own address.
std::vector<std::string> rowsOfRedraw(const std::string& out, int rows) {
  std::vector<std::string> result(static_cast<std::size_t>(rows));
  for (int row = 1; row <= rows; ++row) {
    const std::string start = cup(row, 1);
    const std::size_t at = out.find(start);
    if (at == std::string::npos) continue;
    const std::size_t from = at + start.size();
    const std::size_t to = out.find("\x1b[", from);
    result[static_cast<std::size_t>(row - 1)] = out.substr(from, to - from);
  }
  return result;
}

TEST_F(TerminalTest, RedrawShowsTheScreenAsItWasWithTheCursorBack) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  settle(terminal);
  terminal.screen().writeCells({1, 1}, "first");
  terminal.screen().writeCells({2, 1}, "second");
  terminal.screen().scrollUp(1, 24, 1);
  terminal.screen().writeCells({24, 1}, "leg:12");
  terminal.screen().setCursor({24, 7});
  terminal.screen().setCursorShape(CursorShape::kUnderline);
  terminal.screen().flush();
  pty.drain();

  terminal.screen().redraw();
  const std::string out = pty.drain();
  const std::vector<std::string> rows = rowsOfRedraw(out, 25);
  EXPECT_EQ(rows[0], "second" + std::string(74, ' '));
  EXPECT_EQ(rows[1], std::string(80, ' '));
  EXPECT_EQ(rows[23], "leg:12" + std::string(74, ' '));
  EXPECT_EQ(out.rfind(kAttributes, 0), 0u);
  EXPECT_NE(out.find(cup(24, 7) + "\x1b[?12l\x1b[?25h\x1b[4 q"), std::string::npos)
      << "cursor back in place and shape sent again";
}

TEST_F(TerminalTest, WithoutScrollRegionTheRowsAreDrawnAgain) {
  // "sun" has automatic margins but neither a scroll region nor xenl.
  LinuxTerminal terminal(pty.slave, pty.slave, {"sun", true});
  ASSERT_TRUE(terminal.screen().available());
  terminal.screen().writeCells({2, 1}, "moved");
  terminal.screen().flush();
  pty.drain();
  terminal.screen().scrollUp(1, 3, 1);
  terminal.screen().flush();
  const std::string out = pty.drain();
  EXPECT_EQ(out.find("r\x1b"), std::string::npos) << "no scroll region: " << out;
  EXPECT_EQ(out.find("\n"), std::string::npos) << "no index: " << out;
  EXPECT_NE(out.find(cup(1, 1) + "moved"), std::string::npos);
}

TEST_F(TerminalTest, BottomRightCellNeverScrollsTheScreen) {
  struct Case {
    const char* term;
    std::string expected;  // what writing 'Q' into row 25, column 80 sends
  };
  const Case cases[] = {
      // xterm and vt100 have xenl: the cursor waits in the margin, nothing
      // scrolls, and the glyph is written as any other.
      {"xterm-256color", "Q"},
      {"vt100", "Q"},
      // sun wraps at once: Q goes to column 79, the old neighbour is inserted
      // before it and pushes it into the corner.
      {"sun", cup(25, 79) + "Q" + cup(25, 79) + "\x1b[@" + "P"},
      // ansi: the same with the parameterised insert.
      {"ansi", cup(25, 79) + "Q" + cup(25, 79) + "\x1b[1@" + "P"},
      // pcansi can do neither: the cell is left as it is.
      {"pcansi", ""},
  };
  for (const Case& c : cases) {
    Pty local;
    LinuxTerminal terminal(local.slave, local.slave, {c.term, true});
    terminal.screen().writeCells({25, 79}, "P");
    terminal.screen().flush();
    local.drain();
    terminal.screen().writeCells({25, 80}, "Q");
    terminal.screen().flush();
    EXPECT_EQ(local.drain(), c.expected) << c.term;
  }
}

TEST_F(TerminalTest, RestoreGivesBackTheModesAndTheCursor) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  const termios raw = pty.modes();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IXON), 0u);

  terminal.screen().setCursorShape(CursorShape::kHidden);
  terminal.screen().writeCells({10, 1}, "table");
  terminal.screen().setCursor({11, 1});
  terminal.screen().flush();
  pty.drain();
  terminal.screen().restore();
  const std::string out = pty.drain();
  EXPECT_EQ(out, "\x1b(B\x1b[m\x1b[39;49m\x1b[?12l\x1b[?25h");  // sgr0 op cnorm, no move
  EXPECT_TRUE(pty.modesAsAtStart());
}

TEST_F(TerminalTest, RestoreAfterAShapeSendsTheTerminalsReset) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  terminal.screen().setCursorShape(CursorShape::kInsertBlock);
  terminal.screen().flush();
  pty.drain();
  terminal.screen().restore();
  EXPECT_EQ(pty.drain(), "\x1b[2 q\x1b[?12l\x1b[?25h");  // Se, cnorm
}

TEST(TerminalSizeTest, ColumnsAreClampedAndRowsTaken) {
  struct Case {
    int columns, rows;
    int expectedColumns, expectedRows;
  };
  const Case cases[] = {
      {300, 50, 254, 50}, {255, 25, 254, 25}, {254, 43, 254, 43},
      {40, 25, 40, 25},   {1, 2, 1, 2},       {0, 0, 80, 24},  // no size: terminfo's
  };
  for (const Case& c : cases) {
    Pty pty(c.columns, c.rows);
    LinuxTerminal terminal(pty.slave, pty.slave, xterm());
    EXPECT_EQ(terminal.screen().columns(), c.expectedColumns) << c.columns;
    EXPECT_EQ(terminal.screen().rows(), c.expectedRows) << c.rows;
  }
}

// Sizes no terminal has: a serial line's 0 x 0 with LINES and COLUMNS set,
// or a window of 65535 x 65535. The screen mode is clamped to what a
// terminal can be, and the whole of it can be drawn.
TEST(TerminalSizeTest, AbsurdSizesAreClampedToWhatATerminalCanBe) {
  struct Case {
    int columns, rows;
    const char* lines;
    const char* columnsVariable;
    int expectedColumns, expectedRows;
  };
  const Case cases[] = {
      {0, 0, "0", "80", 80, 24},
      {0, 0, "1", "80", 80, 1},
      {0, 0, "53687092", "80", 80, 1000},
      {0, 0, "2147483647", "80", 80, 1000},
      {0, 0, "2147483647", "2147483647", 254, 1000},
      {65535, 65535, nullptr, nullptr, 254, 1000},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                             " LINES=" + (c.lines ? c.lines : "") +
                             " COLUMNS=" + (c.columnsVariable ? c.columnsVariable : "");
    if (c.lines != nullptr) {
      setenv("LINES", c.lines, 1);
      setenv("COLUMNS", c.columnsVariable, 1);
    }
    {
      Pty pty(c.columns, c.rows);
      LinuxTerminal terminal(pty.slave, pty.slave, xterm());
      EXPECT_EQ(terminal.screen().columns(), c.expectedColumns) << name;
      EXPECT_EQ(terminal.screen().rows(), c.expectedRows) << name;
      const int rows = terminal.screen().rows();
      const int columns = terminal.screen().columns();
      terminal.screen().writeRepeated({rows, 1}, 'x', columns);
      terminal.screen().scrollUp(1, rows, 1);
      terminal.screen().flush();
      pty.drain();
    }
    unsetenv("LINES");
    unsetenv("COLUMNS");
  }
}

TEST(TerminalSizeTest, ResizeAfterStartChangesNothing) {
  Pty pty(100, 30);
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  winsize size{};
  size.ws_col = 300;
  size.ws_row = 60;
  ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
  EXPECT_EQ(terminal.screen().columns(), 100);
  EXPECT_EQ(terminal.screen().rows(), 30);
}

TEST(TerminalAvailableTest, OnlyATerminalThatCanPlaceTextIsAScreen) {
  struct Case {
    const char* term;
    bool screen;
  };
  const Case cases[] = {
      {"xterm-256color", true}, {"linux", true}, {"dumb", false}, {"no-such-terminal-xyz", false}};
  for (const Case& c : cases) {
    Pty pty;
    LinuxTerminal terminal(pty.slave, pty.slave, {c.term, true});
    EXPECT_EQ(terminal.screen().available(), c.screen) << c.term;
    EXPECT_TRUE(terminal.keyboard().available()) << c.term;
    // An unusable screen sends nothing.
    terminal.screen().writeCells({1, 1}, "x");
    terminal.screen().flush();
    if (!c.screen) {
      EXPECT_EQ(pty.drain(), "") << c.term;
    }
  }
}

TEST(TerminalAvailableTest, WithOutputElsewhereATerminalThatCannotPlaceTextServesShowingNothing) {
  for (const char* term : {"dumb", "no-such-terminal-xyz"}) {
    Pty pty(100, 30);
    TerminalOptions options{term, true};
    options.outputIsConsole = false;
    LinuxTerminal terminal(pty.slave, pty.slave, options);
    TextScreen& screen = terminal.screen();
    EXPECT_TRUE(screen.available()) << term;
    EXPECT_EQ(screen.columns(), 80) << term << ": the mode of no screen";
    EXPECT_EQ(screen.rows(), 25) << term;
    EXPECT_EQ(screen.startCursor(), (ScreenPosition{1, 1})) << term;
    screen.writeCells({1, 1}, "x");
    screen.setCursorShape(CursorShape::kInsertBlock);
    screen.flush();
    EXPECT_EQ(pty.drain(), "") << term;
    EXPECT_FALSE(pty.modesAsAtStart()) << term << ": raw";
    screen.restore();
    EXPECT_TRUE(pty.modesAsAtStart()) << term;
  }
  // A terminal that can place text is the screen either way.
  Pty pty;
  TerminalOptions options{"xterm-256color", true};
  options.outputIsConsole = false;
  LinuxTerminal terminal(pty.slave, pty.slave, options);
  EXPECT_TRUE(terminal.screen().available());
}

// Entries of the terminal's own description that no program should trust:
// compiled into a folder of the test's own and found through TERMINFO.
class HostileEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.slave, 0);
    char folder[] = "/tmp/rp-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    const std::string source = folder_ + "/entries.src";
    FILE* f = std::fopen(source.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "rp-text-parameters|parameterised strings that take text,\n"
        "\tam, cols#80, lines#24, colors#8,\n"
        "\tcup=\\E[%p1%s;%p2%sH, setaf=\\E[3%p1%sm, setab=\\E[4%p1%dm,\n"
        "\tcivis=\\E[?25l, cnorm=\\E[?25h, sgr0=\\E[m,\n"
        "rp-colour-text|a colour that takes text,\n"
        "\tam, cols#80, lines#24, colors#8,\n"
        "\tcup=\\E[%i%p1%d;%p2%dH, setaf=\\E[3%p1%:-3sm, setab=\\E[4%p1%dm, sgr0=\\E[m,\n"
        "rp-no-cnorm|a cursor that can be hidden but not shown,\n"
        "\tam, cols#80, lines#24,\n"
        "\tcup=\\E[%i%p1%d;%p2%dH, civis=\\E[?25l, sgr0=\\E[m,\n",
        f);
    std::fclose(f);
    const std::string tic = "tic -o " + folder_ + " " + source + " 2>/dev/null";
    if (std::system(tic.c_str()) != 0) GTEST_SKIP() << "tic cannot compile the entries";
    setenv("TERMINFO", folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TERMINFO");
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  Pty pty;
  std::string folder_;
};

TEST_F(HostileEntryTest, ACursorAddressThatTakesTextMakesNoScreen) {
  LinuxTerminal terminal(pty.slave, pty.slave, {"rp-text-parameters", true});
  EXPECT_FALSE(terminal.screen().available());
  terminal.screen().writeCells({1, 1}, "x");
  terminal.screen().flush();
}

TEST_F(HostileEntryTest, AColourThatTakesTextIsNoColour) {
  LinuxTerminal terminal(pty.slave, pty.slave, {"rp-colour-text", true});
  ASSERT_TRUE(terminal.screen().available());
  terminal.screen().writeCells({2, 3}, "answer");
  terminal.screen().flush();
  const std::string out = pty.drain();
  EXPECT_NE(out.find("\x1b[2;3Hanswer"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b[3"), std::string::npos) << out;
}

TEST_F(HostileEntryTest, ACursorThatCannotBeShownAgainIsNeverHidden) {
  {
    LinuxTerminal terminal(pty.slave, pty.slave, {"rp-no-cnorm", true});
    terminal.screen().setCursorShape(CursorShape::kHidden);
    terminal.screen().writeCells({1, 1}, "x");
    terminal.screen().flush();
    terminal.screen().restore();
  }
  EXPECT_EQ(pty.drain().find("\x1b[?25l"), std::string::npos);
}

TEST_F(TerminalTest, KeysArriveRawAndDecoded) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  Keyboard& keyboard = terminal.keyboard();
  EXPECT_FALSE(keyboard.keyWaiting());
  pty.type("a\x03\r\n\x7f\x1b[1;5D\x1b[3~\xc2\xb0\x1bOP");
  usleep(20000);
  EXPECT_TRUE(keyboard.keyWaiting());
  const KeyEvent expected[] = {{'a', 0},
                               {3, scan::kCtrlC},
                               {13, scan::kEnter},
                               {10, scan::kEnter},
                               {8, scan::kBackspace},
                               {0, scan::kCtrlLeft},
                               {0, scan::kDelete},
                               {248, 0},
                               {0, scan::kF1}};
  for (const KeyEvent& key : expected) EXPECT_EQ(keyboard.readKey(), key);
  EXPECT_FALSE(keyboard.keyWaiting());
}

TEST_F(TerminalTest, LoneEscIsTakenAfterTheTimeout) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  pty.type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(terminal.keyboard().readKey(), (KeyEvent{27, scan::kEsc}));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(20));
  EXPECT_LT(waited, std::chrono::milliseconds(500));
}

// Pasted garbage is one unknown key, and the rest of it is skipped: no key
// waits for it, so the line editor shows the cursor while it waits for the
// next key instead of leaving it hidden.
TEST_F(TerminalTest, NoKeyWaitsAfterAnOverlongSequenceIsDropped) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  Keyboard& keyboard = terminal.keyboard();
  pty.type("\x1b[" + std::string(300, '1'));
  usleep(20000);
  EXPECT_EQ(keyboard.readKey(), (KeyEvent::unknown()));
  EXPECT_FALSE(keyboard.keyWaiting());
  pty.type("\r");
  EXPECT_EQ(keyboard.readKey(), (KeyEvent{13, scan::kEnter}));
  EXPECT_FALSE(keyboard.keyWaiting());
}

TEST_F(TerminalTest, DiscardDropsKeysTypedAhead) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  pty.type("xyz\x1b[");
  usleep(20000);
  ASSERT_TRUE(terminal.keyboard().keyWaiting());
  terminal.keyboard().discardWaiting();
  EXPECT_FALSE(terminal.keyboard().keyWaiting());
  pty.type("k");
  EXPECT_EQ(terminal.keyboard().readKey(), (KeyEvent{'k', 0}));
}

TEST_F(TerminalTest, StartCursorAsksOnceAndKeepsKeysTypedAhead) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  EXPECT_EQ(pty.drain(), "") << "nothing asked before it is needed";
  pty.type("q\x1b[5;7R");
  EXPECT_EQ(terminal.screen().startCursor(), (ScreenPosition{5, 7}));
  EXPECT_EQ(pty.drain(), "\x1b[6n");
  EXPECT_EQ(terminal.screen().startCursor(), (ScreenPosition{5, 7}));
  EXPECT_EQ(pty.drain(), "") << "asked once";
  EXPECT_EQ(terminal.keyboard().readKey(), (KeyEvent{'q', 0}));
}

TEST_F(TerminalTest, StartCursorWithoutAnswerIsTheTopLeft) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(terminal.screen().startCursor(), (ScreenPosition{1, 1}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  // The answer comes late: it is no key.
  pty.type("\x1b[3;4Rk");
  EXPECT_EQ(terminal.keyboard().readKey(), (KeyEvent{'k', 0}));
}

TEST_F(TerminalTest, ToneRingsTheBellAtOnceAfterPendingOutput) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  terminal.screen().writeCells({1, 1}, "a");
  terminal.tone().sound(800, 250);
  EXPECT_EQ(pty.drain(), kAttributes + cup(1, 1) + "a\a");
}

// The line editor hides the cursor as soon as a key is read; a refused key
// then sounds the tone. The bell alone reaches the terminal: the hide waits
// for output that needs it, and the show that follows is no change.
TEST_F(TerminalTest, ARefusedKeyCostsTheBellAlone) {
  LinuxTerminal terminal(pty.slave, pty.slave, xterm());
  ScreenWriter& screen = terminal.screen();
  screen.setCursorShape(CursorShape::kHidden);
  screen.writeCells({1, 1}, "leg:");
  screen.setCursor({1, 5});
  screen.setCursorShape(CursorShape::kUnderline);
  screen.flush();
  pty.drain();

  screen.setCursorShape(CursorShape::kHidden);
  terminal.tone().sound(800, 250);
  EXPECT_EQ(pty.drain(), "\a");
  screen.setCursorShape(CursorShape::kUnderline);
  screen.flush();
  EXPECT_EQ(pty.drain(), "");
}

TEST_F(TerminalTest, TheDestructorGivesTheModesBack) {
  {
    LinuxTerminal terminal(pty.slave, pty.slave, xterm());
    ASSERT_FALSE(pty.modesAsAtStart());
  }
  EXPECT_TRUE(pty.modesAsAtStart());
}

// What a signal handler sends: rmacs, sgr0, op, Se, cnorm.
const std::string kSignalRestore = "\x1b(B\x1b(B\x1b[m\x1b[39;49m\x1b[2 q\x1b[?12l\x1b[?25h";

// The signal paths, in a child process on its own pseudo-terminal.
class TerminalSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::underEmulator()) GTEST_SKIP() << testing::kEmulatorCannotFork;
  }

  // Starts a child that draws "answer" on row 3 and then reads keys.
  pid_t startChild(Pty& pty) {
    const pid_t child = fork();
    if (child == 0) {
      // A process group of its own, as a shell with job control gives a
      // program: a stop signal is discarded for an orphaned process group,
      // which the test runner's group may be. The alarm ends a child that
      // the test stops waiting for.
      setpgid(0, 0);
      alarm(20);
      TerminalOptions options = xterm();
      options.handleSignals = true;
      LinuxTerminal terminal(pty.slave, pty.slave, options);
      terminal.screen().setCursorShape(CursorShape::kHidden);
      terminal.screen().writeCells({3, 1}, "answer");
      terminal.screen().setCursor({3, 7});
      terminal.screen().setCursorShape(CursorShape::kUnderline);
      terminal.screen().flush();
      // No core files from the deadly signals sent, and no terminate
      // message among the test's output.
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      for (;;) {
        switch (terminal.keyboard().readKey().character) {
          case 'e':
            _exit(7);
          case 'r':
            // The end: the modes given back, then a stop before the exit.
            terminal.screen().restore();
            raise(SIGTSTP);
            _exit(8);
          case 't': {
            // An exception that nothing catches (here the test framework
            // would): it reaches a noexcept boundary and so std::terminate.
            void (*thrower)() = [] { throw std::runtime_error("escapes"); };
            [thrower]() noexcept { thrower(); }();
            break;
          }
#ifdef RP_SANITIZER_BUILD
          case 'u': {
            // Found by the undefined-behaviour sanitizer: a signed overflow.
            volatile int big = std::numeric_limits<int>::max();
            volatile int one = 1;
            big = big + one;
            break;
          }
          case 'a': {
            // Found by the address sanitizer: a write past the end.
            volatile char* cells = new char[1];
            volatile std::size_t past = 1;
            cells[past] = 'x';
            break;
          }
#endif
          case 'l': {
            // Fewer descriptors allowed than the wait for a key watches:
            // every wait fails from here on.
            rlimit one{};
            getrlimit(RLIMIT_NOFILE, &one);
            one.rlim_cur = 1;
            setrlimit(RLIMIT_NOFILE, &one);
            break;
          }
          case 'f':
            // Output for ever, into a terminal that reads none of it.
            for (int row = 1;; row = row % 24 + 1) {
              terminal.screen().writeCells({row, 1}, std::string(80, 'x'));
              terminal.screen().flush();
            }
          default:
            break;
        }
      }
    }
    setpgid(child, child);
    return child;
  }

  // The child's end, waited for at most timeoutMs; killed if it does not come.
  static std::optional<int> endOf(pid_t child, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) return status;
      usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return std::nullopt;
  }
};

// A hung terminal client: the terminal takes no output, and the program is
// blocked writing to it. The end must not wait for the terminal either.
TEST_F(TerminalSignalTest, TermEndsAtOnceWhenTheTerminalReadsNothing) {
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    Pty pty;
    const pid_t child = startChild(pty);
    ASSERT_GT(child, 0);
    pty.drainUntil("answer");
    pty.type("f");
    usleep(300000);  // the output fills the terminal's buffer and blocks
    kill(child, signalNumber);
    const std::optional<int> status = endOf(child);
    ASSERT_TRUE(status.has_value()) << "still running after the signal: the restore blocked";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 128 + signalNumber);
    EXPECT_TRUE(pty.modesAsAtStart());
  }
}

// A defect can never leave the shell in raw mode: the modes come back and the
// signal takes its default end.
TEST_F(TerminalSignalTest, DeadlySignalsAndAnEscapingExceptionGiveTheModesBack) {
  struct Case {
    const char* name;
    int signalNumber;  // sent; 0: an exception escapes instead
    int endsBy;
  };
  const Case cases[] = {{"SIGSEGV", SIGSEGV, SIGSEGV}, {"SIGBUS", SIGBUS, SIGBUS},
                        {"SIGFPE", SIGFPE, SIGFPE},    {"SIGILL", SIGILL, SIGILL},
                        {"SIGABRT", SIGABRT, SIGABRT}, {"exception", 0, SIGABRT}};
  for (const Case& c : cases) {
    Pty pty;
    const pid_t child = startChild(pty);
    ASSERT_GT(child, 0);
    pty.drainUntil("answer");
    if (c.signalNumber != 0) {
      kill(child, c.signalNumber);
    } else {
      pty.type("t");
    }
    const std::optional<int> status = endOf(child);
    ASSERT_TRUE(status.has_value()) << c.name;
#ifdef RP_SANITIZER_BUILD
    // The sanitizers' own fault handlers were there first and are chained
    // to: they report the fault and end by their own exit.
    if (WIFEXITED(*status)) {
      EXPECT_NE(pty.drain().find(kSignalRestore), std::string::npos) << c.name;
      EXPECT_TRUE(pty.modesAsAtStart()) << c.name;
      continue;
    }
#endif
    ASSERT_TRUE(WIFSIGNALED(*status)) << c.name;
    EXPECT_EQ(WTERMSIG(*status), c.endsBy) << c.name;
    EXPECT_NE(pty.drain().find(kSignalRestore), std::string::npos) << c.name;
    EXPECT_TRUE(pty.modesAsAtStart()) << c.name;
  }
}

// Every other signal whose default action ends the process: the modes back,
// then that default end.
TEST_F(TerminalSignalTest, EveryOtherEndingSignalGivesTheModesBackFirst) {
  const int signals[] = {SIGUSR1,   SIGUSR2,  SIGALRM,      SIGXCPU,      SIGVTALRM,
                         SIGPROF,   SIGIO,    SIGPWR,       SIGSYS,       SIGTRAP,
                         SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX - 1, SIGRTMAX};
  for (const int signalNumber : signals) {
    Pty pty;
    const pid_t child = startChild(pty);
    ASSERT_GT(child, 0);
    pty.drainUntil("answer");
    kill(child, signalNumber);
    const std::optional<int> status = endOf(child);
    ASSERT_TRUE(status.has_value()) << strsignal(signalNumber);
    ASSERT_TRUE(WIFSIGNALED(*status)) << strsignal(signalNumber);
    EXPECT_EQ(WTERMSIG(*status), signalNumber) << strsignal(signalNumber);
    EXPECT_NE(pty.drain().find(kSignalRestore), std::string::npos) << strsignal(signalNumber);
    EXPECT_TRUE(pty.modesAsAtStart()) << strsignal(signalNumber);
  }
}

// One that whoever started the program ignores (nohup, a service manager)
// stays ignored.
TEST_F(TerminalSignalTest, ASignalIgnoredFromTheStartStaysIgnored) {
  Pty pty;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGUSR2, &ignore, &before);
  const pid_t child = startChild(pty);
  sigaction(SIGUSR2, &before, nullptr);
  ASSERT_GT(child, 0);
  pty.drainUntil("answer");
  kill(child, SIGUSR2);
  pty.type("e");
  const std::optional<int> status = endOf(child);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 7);
}

// A wait for a key that fails every time would spin at full speed: it is
// taken as the terminal gone, the end of a hangup.
TEST_F(TerminalSignalTest, AWaitForKeysThatKeepsFailingIsAHangup) {
  Pty pty;
  const pid_t child = startChild(pty);
  ASSERT_GT(child, 0);
  pty.drainUntil("answer");
  pty.type("l");
  const std::optional<int> status = endOf(child);
  ASSERT_TRUE(status.has_value()) << "still waiting: the wait spins";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGHUP);
  EXPECT_TRUE(pty.modesAsAtStart());
}

// A process at its descriptor limit gets no descriptor to be woken by: a
// resize still reaches the program's flow while it waits for a key.
TEST_F(TerminalSignalTest, AResizeIsSeenWithoutADescriptorToSpare) {
  Pty pty;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    alarm(20);
    TerminalModes modes(pty.slave);
    TerminalCapabilities capabilities(xterm(), pty.slave);
    TerminalKeyboard keyboard(pty.slave, modes.haveModes(), capabilities);
    const int spare = dup(0);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(spare);
    setrlimit(RLIMIT_NOFILE, &limit);
    TerminalSignals signals(modes);
    if (signals.eventFd() >= 0) _exit(3);
    keyboard.watch(signals, [&](TerminalSignals::Events events) {
      if (events.resized) writeAll(pty.slave, "resized", 7);
    });
    modes.enterRaw();
    writeAll(pty.slave, "ready", 5);
    for (;;) {
      if (keyboard.readKey().character == 'e') _exit(7);
    }
  }
  std::string out;
  for (int i = 0; i < 100 && out.find("ready") == std::string::npos; ++i) out += pty.drain(20);
  ASSERT_NE(out.find("ready"), std::string::npos);
  kill(child, SIGWINCH);
  out.clear();
  for (int i = 0; i < 100 && out.find("resized") == std::string::npos; ++i) out += pty.drain(20);
  EXPECT_NE(out.find("resized"), std::string::npos) << "the resize waits for a key";
  pty.type("e");
  const std::optional<int> status = endOf(child);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 7) << *status;
}

TEST_F(TerminalSignalTest, TermRestoresAndEndsWith128PlusSignal) {
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    Pty pty;
    const pid_t child = startChild(pty);
    ASSERT_GT(child, 0);
    EXPECT_NE(pty.drainUntil("answer").find("answer"), std::string::npos);
    kill(child, signalNumber);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
    EXPECT_EQ(pty.drain(), kSignalRestore);
    EXPECT_TRUE(pty.modesAsAtStart());
  }
}

#ifdef RP_SANITIZER_BUILD
// In the sanitizer build a fault found ends the process without a signal:
// the terminal is still given back.
TEST_F(TerminalSignalTest, AFaultTheSanitizersFindGivesTheModesBack) {
  for (const char* key : {"u", "a"}) {
    Pty pty;
    const pid_t child = startChild(pty);
    ASSERT_GT(child, 0);
    pty.drainUntil("answer");
    pty.type(key);
    const std::optional<int> status = endOf(child);
    ASSERT_TRUE(status.has_value()) << key;
    EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << key;
    EXPECT_NE(pty.drain().find(kSignalRestore), std::string::npos) << key;
    EXPECT_TRUE(pty.modesAsAtStart()) << key;
  }
}
#endif

// Terminals move the cursor, reset the scroll region or reflow the text
// when they are resized: the picture is put back, as far as the terminal
// shows it, without a tone and without changing the screen mode.
TEST_F(TerminalSignalTest, ResizePutsThePictureBack) {
  Pty pty;
  const pid_t child = startChild(pty);
  ASSERT_GT(child, 0);
  pty.drainUntil("answer");
  auto resize = [&](int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
    kill(child, SIGWINCH);
  };

  resize(40, 10);
  const std::string smaller = pty.drain(200);
  EXPECT_NE(smaller.find(cup(3, 1) + "answer"), std::string::npos) << smaller;
  EXPECT_EQ(smaller.find(cup(11, 1)), std::string::npos) << "nothing below the terminal";
  EXPECT_EQ(smaller.find(std::string(41, ' ')), std::string::npos) << "nothing past its width";
  EXPECT_EQ(smaller.find("\x1b[1;25r"), std::string::npos) << "no scroll region for 25 rows";

  resize(80, 25);
  const std::string back = pty.drain(200);
  const std::vector<std::string> rows = rowsOfRedraw(back, 25);
  EXPECT_EQ(rows[2], "answer" + std::string(74, ' '));
  EXPECT_EQ(rows[24], std::string(80, ' '));
  EXPECT_NE(back.find("\x1b[1;25r"), std::string::npos) << "the scroll region back";
  EXPECT_NE(back.find(cup(3, 7) + "\x1b[?12l\x1b[?25h\x1b[4 q"), std::string::npos)
      << "the cursor back where typing goes on, in its shape";
  EXPECT_EQ(back.find('\a'), std::string::npos) << "a resize never sounds the tone";
  EXPECT_EQ(smaller.find('\a'), std::string::npos);

  pty.type("e");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

// A stop that comes after the end gave the modes back, and the continue
// after it, leave the terminal as it was found.
TEST_F(TerminalSignalTest, AStopAfterTheEndsRestoreIsNotContinuedIntoRawMode) {
  Pty pty;
  const pid_t child = startChild(pty);
  ASSERT_GT(child, 0);
  pty.drainUntil("answer");
  pty.type("r");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 8);
  EXPECT_TRUE(pty.modesAsAtStart());
}

TEST_F(TerminalSignalTest, StopRestoresAndContinueRedraws) {
  Pty pty;
  const pid_t child = startChild(pty);
  ASSERT_GT(child, 0);
  pty.drainUntil("answer");
  kill(child, SIGTSTP);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(pty.drain(), kSignalRestore);
  EXPECT_TRUE(pty.modesAsAtStart());

  kill(child, SIGCONT);
  const std::string redrawn = pty.drain(300);
  EXPECT_NE(redrawn.find(cup(3, 1) + "answer"), std::string::npos);
  EXPECT_NE(redrawn.find(cup(3, 7) + "\x1b[?12l\x1b[?25h\x1b[4 q"), std::string::npos);
  EXPECT_EQ(pty.modes().c_lflag & ECHO, 0u) << "raw again";

  pty.type("e");
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

}  // namespace
}  // namespace rp

namespace rp {
namespace {

// The handlers' state is the process's one: a second set cannot take it from
// the first, and what was there before comes back at the end.
TEST(TerminalSignalsLife, OneAtATimeAndWhatWasThereComesBack) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  TerminalModes modes(pty.slave);
  static std::vector<char> ownStack(64 * 1024);
  stack_t own{};
  own.ss_sp = ownStack.data();
  own.ss_size = ownStack.size();
  stack_t before{};
  ASSERT_EQ(sigaltstack(&own, &before), 0);
  struct sigaction usr1 {};
  usr1.sa_handler = [](int) {};
  struct sigaction usr1Before {};
  sigaction(SIGUSR1, &usr1, &usr1Before);
  {
    TerminalSignals first(modes);
    EXPECT_THROW(TerminalSignals second(modes), std::logic_error);
    struct sigaction during {};
    sigaction(SIGUSR1, nullptr, &during);
    EXPECT_NE(during.sa_handler, usr1.sa_handler);
  }
  struct sigaction after {};
  sigaction(SIGUSR1, nullptr, &after);
  EXPECT_EQ(after.sa_handler, usr1.sa_handler) << "the disposition as it was found";
  stack_t stackAfter{};
  sigaltstack(nullptr, &stackAfter);
  EXPECT_EQ(stackAfter.ss_sp, ownStack.data()) << "the alternate stack as it was found";
  EXPECT_EQ(stackAfter.ss_flags & SS_DISABLE, 0);
  { TerminalSignals again(modes); }
  sigaction(SIGUSR1, &usr1Before, nullptr);
  sigaltstack(&before, nullptr);
}

}  // namespace
}  // namespace rp
