#include "platform/linux_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

namespace rp {
namespace {

constexpr int kEscTimeoutMs = 25;
constexpr int kCursorReportTimeoutMs = 100;

// What the signal handlers need, prepared beforehand: a handler may only
// write bytes and set modes, not build strings or take locks.
struct SignalRestore {
  int inputFd = -1;
  int outputFd = -1;
  termios saved{};
  termios raw{};
  bool haveModes = false;
  char bytes[512] = {};
  std::size_t length = 0;
  int resumePipe[2] = {-1, -1};
  const void* owner = nullptr;
};
// The one terminal the handlers restore. Signals are process-wide, so this is
// the one place where state cannot be passed in.
SignalRestore gSignalRestore;

void writeAllRaw(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void restoreFromHandler() {
  const SignalRestore& r = gSignalRestore;
  if (r.outputFd >= 0) writeAllRaw(r.outputFd, r.bytes, r.length);
  if (r.haveModes) tcsetattr(r.inputFd, TCSADRAIN, &r.saved);
}

void onEndSignal(int signalNumber) {
  restoreFromHandler();
  _exit(128 + signalNumber);
}

void onStopSignal(int) {
  const int savedErrno = errno;
  restoreFromHandler();
  // Stop as the default action would, with this handler out of the way.
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued: raw mode again at once; the redraw needs the program's own
  // flow (readKey sees the pipe).
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
  const SignalRestore& r = gSignalRestore;
  if (r.haveModes) tcsetattr(r.inputFd, TCSADRAIN, &r.raw);
  if (r.resumePipe[1] >= 0) {
    const char mark = 1;
    [[maybe_unused]] ssize_t ignored = write(r.resumePipe[1], &mark, 1);
  }
  errno = savedErrno;
}

bool localeIsUtf8() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  const char* codeset = nl_langinfo_l(CODESET, locale);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  freelocale(locale);
  return utf8;
}

}  // namespace

LinuxTerminal::LinuxTerminal(int inputFd, int outputFd, TerminalOptions options)
    : inputFd_(inputFd), outputFd_(outputFd) {
  if (isatty(inputFd_) == 1 && tcgetattr(inputFd_, &savedModes_) == 0) {
    haveModes_ = true;
    keyboardUsable_ = true;
    rawModes_ = savedModes_;
    // No echo, no line editing, no signals from Ctrl-C, Ctrl-\ and Ctrl-Z
    // (they must arrive as characters), no flow control taking Ctrl-S and
    // Ctrl-Q, no CR/LF translation (Enter is 13, Ctrl-J 10). Output
    // processing is off too: every byte sent is placed by cursor address.
    rawModes_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                                ICRNL | IXON | IXOFF);
    rawModes_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    rawModes_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    rawModes_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    rawModes_.c_cflag |= CS8;
    rawModes_.c_cc[VMIN] = 1;
    rawModes_.c_cc[VTIME] = 0;
    tcsetattr(inputFd_, TCSADRAIN, &rawModes_);
  }
  char keyboardType = 0;
  virtualConsole_ = ioctl(outputFd_, KDGKBTYPE, &keyboardType) == 0;
  loadCapabilities(options);
  readSize();
  grid_.assign(static_cast<std::size_t>(rows_ * columns_), ' ');
  known_.assign(grid_.size(), false);
}

LinuxTerminal::~LinuxTerminal() {
  if (gSignalRestore.owner == this) {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGTSTP, SIG_DFL);
    for (int& fd : gSignalRestore.resumePipe) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
    gSignalRestore.owner = nullptr;
    gSignalRestore.outputFd = -1;
    gSignalRestore.haveModes = false;
  }
  if (ownsFds_) {
    close(inputFd_);
    if (outputFd_ != inputFd_) close(outputFd_);
  }
}

std::unique_ptr<LinuxTerminal> LinuxTerminal::openControlling(TerminalOptions options) {
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  auto terminal = std::make_unique<LinuxTerminal>(fd, fd, std::move(options));
  terminal->ownsFds_ = true;
  return terminal;
}

void LinuxTerminal::loadCapabilities(const TerminalOptions& options) {
  utf8_ = options.utf8.value_or(localeIsUtf8());
  std::string name = options.termName;
  if (name.empty()) {
    const char* fromEnvironment = std::getenv("TERM");
    name = fromEnvironment == nullptr ? "" : fromEnvironment;
  }
  if (name.empty()) return;
  terminfo_ = std::make_unique<Terminfo>(name, outputFd_);
  if (!terminfo_->loaded()) return;
  const Terminfo& ti = *terminfo_;
  decoder_.addTerminfoKeys([&ti](const char* cap) { return ti.raw(cap); });

  auto text = [&ti](const char* cap) { return ti.text(cap).value_or(""); };
  cup_ = text("cup");
  // A dumb terminal can write text but not place it: no screen.
  screenUsable_ = name != "dumb" && !cup_.empty();
  csr_ = text("csr");
  ind_ = text("ind");
  civis_ = text("civis");
  cnorm_ = text("cnorm");
  cvvis_ = text("cvvis");
  ss_ = text("Ss");
  se_ = text("Se");
  rmam_ = text("rmam");
  smam_ = text("smam");
  ich1_ = text("ich1");
  ich_ = text("ich");
  smir_ = text("smir");
  rmir_ = text("rmir");
  smacs_ = text("smacs");
  rmacs_ = text("rmacs");
  enacs_ = text("enacs");
  bel_ = text("bel");
  u7_ = text("u7");
  autoMargin_ = ti.flag("am");
  newlineGlitch_ = ti.flag("xenl");
  backColourErase_ = ti.flag("bce");
  if (const char* acsc = ti.raw("acsc"); acsc != nullptr && !smacs_.empty()) {
    for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2) {
      const auto vt100 = static_cast<unsigned char>(p[0]);
      if (vt100 < lineDrawing_.size()) lineDrawing_[vt100] = p[1];
    }
  }
  const std::string sgr0 = text("sgr0");
  const std::string setaf = text("setaf");
  const std::string setab = text("setab");
  if (ti.number("colors") >= 8 && !setaf.empty() && !setab.empty()) {
    // Light grey on black, the PC's attribute 7.
    attributesOn_ = sgr0 + ti.format(setaf, 7) + ti.format(setab, 0);
    attributesOff_ = sgr0 + text("op");
  } else {
    attributesOn_ = sgr0;
    attributesOff_ = sgr0;
  }
}

void LinuxTerminal::readSize() {
  winsize size{};
  int cols = 0;
  int lines = 0;
  if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0) {
    cols = size.ws_col;
    lines = size.ws_row;
  }
  if (cols <= 0 && terminfo_) cols = terminfo_->number("cols");
  if (lines <= 0 && terminfo_) lines = terminfo_->number("lines");
  if (cols <= 0) cols = 80;
  if (lines <= 0) lines = 24;
  // The console counts columns in 8 bits, and 255 means "no limit".
  columns_ = std::clamp(cols, 1, 254);
  rows_ = std::max(lines, 1);
}

void LinuxTerminal::installSignalHandlers() {
  SignalRestore& r = gSignalRestore;
  r.owner = this;
  r.inputFd = inputFd_;
  r.outputFd = screenUsable_ ? outputFd_ : -1;
  r.saved = savedModes_;
  r.raw = rawModes_;
  r.haveModes = haveModes_;
  // Everything a restore sends, whatever state the screen is in then.
  std::string bytes = rmacs_ + attributesOff_ + (ss_.empty() ? "" : se_) + cnorm_;
  bytes.resize(std::min(bytes.size(), sizeof r.bytes));
  std::memcpy(r.bytes, bytes.data(), bytes.size());
  r.length = bytes.size();
  if (r.resumePipe[0] < 0 && pipe2(r.resumePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    r.resumePipe[0] = r.resumePipe[1] = -1;
  }

  struct sigaction end {};
  end.sa_handler = onEndSignal;
  sigemptyset(&end.sa_mask);
  sigaddset(&end.sa_mask, SIGTERM);
  sigaddset(&end.sa_mask, SIGHUP);
  sigaddset(&end.sa_mask, SIGTSTP);
  sigaction(SIGTERM, &end, nullptr);
  sigaction(SIGHUP, &end, nullptr);

  struct sigaction stop {};
  stop.sa_handler = onStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &stop, nullptr);

  // The screen mode is fixed at start; a resize changes nothing.
  std::signal(SIGWINCH, SIG_IGN);
}

// ---- Screen ----

ScreenPosition LinuxTerminal::startCursor() {
  if (startCursor_) return *startCursor_;
  startCursor_ = ScreenPosition{1, 1};
  if (!screenUsable_ || !keyboardUsable_ || u7_.empty()) return *startCursor_;
  flush();
  writeOut(u7_);
  reportOutstanding_ = true;
  std::string input;
  for (int waited = 0; waited < kCursorReportTimeoutMs && reportOutstanding_;) {
    constexpr int kStepMs = 10;
    pollfd in{inputFd_, POLLIN, 0};
    const int ready = poll(&in, 1, kStepMs);
    waited += kStepMs;
    if (ready <= 0) continue;
    char buffer[64];
    const ssize_t n = read(inputFd_, buffer, sizeof buffer);
    if (n <= 0) break;
    input.append(buffer, static_cast<std::size_t>(n));
    if (const std::optional<ScreenPosition> at = takeCursorReport(input)) {
      startCursor_ =
          ScreenPosition{std::clamp(at->row, 1, rows_), std::clamp(at->column, 1, columns_)};
    }
  }
  // Keys typed ahead of (or after) the report are keys. A report that comes
  // later than the wait is taken out of the input when it comes.
  decoder_.feed(input);
  return *startCursor_;
}

// The cursor report, Esc [ row ; column R, taken out of the input; it may
// come between keys typed ahead.
std::optional<ScreenPosition> LinuxTerminal::takeCursorReport(std::string& input) {
  for (std::size_t esc = input.find('\x1b'); esc != std::string::npos;
       esc = input.find('\x1b', esc + 1)) {
    std::size_t i = esc + 1;
    if (i >= input.size() || input[i] != '[') continue;
    int numbers[2] = {0, 0};
    int which = 0;
    bool digits = false;
    for (++i; i < input.size(); ++i) {
      const char c = input[i];
      if (c >= '0' && c <= '9') {
        numbers[which] = std::min(numbers[which] * 10 + (c - '0'), 10000);
        digits = true;
      } else if (c == ';' && which == 0 && digits) {
        which = 1;
        digits = false;
      } else {
        break;
      }
    }
    if (i < input.size() && input[i] == 'R' && which == 1 && digits) {
      input.erase(esc, i + 1 - esc);
      reportOutstanding_ = false;
      return ScreenPosition{numbers[0], numbers[1]};
    }
  }
  return std::nullopt;
}

void LinuxTerminal::writeCells(ScreenPosition at, std::string_view bytes) {
  if (!screenUsable_ || at.row < 1 || at.row > rows_ || at.column < 1) return;
  ensureAttributes();
  int column = at.column;
  for (char c : bytes) {
    if (column > columns_) break;
    putCell(at.row, column++, static_cast<std::uint8_t>(c));
  }
  endLineDrawing();
}

void LinuxTerminal::writeRepeated(ScreenPosition at, std::uint8_t byte, int count) {
  if (!screenUsable_ || at.row < 1 || at.row > rows_ || at.column < 1) return;
  ensureAttributes();
  for (int column = at.column; column < at.column + count && column <= columns_; ++column) {
    putCell(at.row, column, byte);
  }
  endLineDrawing();
}

void LinuxTerminal::scrollUp(int top, int bottom, int count) {
  if (!screenUsable_) return;
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top > bottom || count <= 0) return;
  count = std::min(count, bottom - top + 1);

  // The grid first: rows move up, blanks come in.
  for (int row = top; row <= bottom; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      const std::size_t to = static_cast<std::size_t>((row - 1) * columns_ + column - 1);
      if (row + count <= bottom) {
        const std::size_t from = to + static_cast<std::size_t>(count * columns_);
        grid_[to] = grid_[from];
        known_[to] = known_[from];
      } else {
        grid_[to] = ' ';
        known_[to] = true;
      }
    }
  }

  ensureAttributes();
  endLineDrawing();
  if (csr_.empty() || ind_.empty() || count == bottom - top + 1) {
    // No scroll region (or nothing survives): draw the rows again.
    drawRowsFromGrid(top, bottom);
    endLineDrawing();
    return;
  }
  // Index at the bottom of a scroll region moves only the region's rows.
  // Setting the region homes the cursor on most terminals, so it is
  // addressed afresh both times.
  output_ += terminfo_->format(csr_, top - 1, bottom - 1);
  terminalRow_ = terminalColumn_ = 0;
  moveTo(bottom, 1);
  for (int i = 0; i < count; ++i) output_ += ind_;
  output_ += terminfo_->format(csr_, 0, rows_ - 1);
  terminalRow_ = terminalColumn_ = 0;
  // Without back-colour erase the new rows come in the terminal's default
  // colours, which need not be black: paint them.
  if (!backColourErase_ && attributesOn_ != attributesOff_) {
    drawRowsFromGrid(bottom - count + 1, bottom);
    endLineDrawing();
  }
}

void LinuxTerminal::setCursor(ScreenPosition at) {
  wantedCursor_ = ScreenPosition{std::clamp(at.row, 1, rows_), std::clamp(at.column, 1, columns_)};
}

void LinuxTerminal::setCursorShape(CursorShape shape) { wantedShape_ = shape; }

void LinuxTerminal::flush() {
  if (!screenUsable_) return;
  endLineDrawing();
  // The shape is a state: only a change since the last flush is sent. A
  // hide goes first, so the drawing happens with the cursor out of sight.
  const bool shapeChanges = wantedShape_ && (!sentShape_ || *sentShape_ != *wantedShape_);
  if (shapeChanges && *wantedShape_ == CursorShape::kHidden) {
    output_.insert(0, civis_);
    visibilityChanged_ = true;
  }
  if (wantedCursor_) moveTo(wantedCursor_->row, wantedCursor_->column);
  if (shapeChanges && *wantedShape_ != CursorShape::kHidden) {
    output_ += shapeSequence(*wantedShape_);
    visibilityChanged_ = true;
    if (!ss_.empty()) shapeChanged_ = true;
  }
  if (wantedShape_) sentShape_ = wantedShape_;
  writeOut(output_);
  output_.clear();
}

std::string LinuxTerminal::shapeSequence(CursorShape shape) const {
  const bool wasHidden = sentShape_ == CursorShape::kHidden;
  if (!ss_.empty()) {
    // DECSCUSR: 4 steady underline, 2 steady block.
    const std::string style = terminfo_->format(ss_, shape == CursorShape::kInsertBlock ? 2 : 4);
    return (wasHidden || !sentShape_ ? cnorm_ : std::string()) + style;
  }
  if (shape == CursorShape::kInsertBlock && !cvvis_.empty()) return cvvis_;
  return cnorm_;
}

void LinuxTerminal::restore() {
  if (screenUsable_) {
    // Where output left the cursor, but no last hide: the reset shows it.
    wantedShape_ = sentShape_;
    flush();
    std::string reset = attributesSent_ ? attributesOff_ : std::string();
    if (shapeChanged_ && !se_.empty()) reset += se_;
    if (visibilityChanged_ || shapeChanged_) reset += cnorm_;
    writeOut(reset);
    attributesSent_ = false;
    sentShape_.reset();
    shapeChanged_ = visibilityChanged_ = false;
  }
  if (haveModes_) tcsetattr(inputFd_, TCSADRAIN, &savedModes_);
}

void LinuxTerminal::redraw() {
  if (!screenUsable_) return;
  // Nothing about the terminal can be trusted after someone else had it.
  attributesSent_ = false;
  lineDrawingOn_ = false;
  lineDrawingEnabled_ = false;
  sentShape_.reset();
  terminalRow_ = terminalColumn_ = 0;
  ensureAttributes();
  drawRowsFromGrid(1, rows_);
  endLineDrawing();
  flush();
}

void LinuxTerminal::drawRowsFromGrid(int top, int bottom) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = 1; column <= columns_; ++column) putCell(row, column, cell(row, column));
  }
}

void LinuxTerminal::putCell(int row, int column, std::uint8_t byte) {
  if (row == rows_ && column == columns_ && autoMargin_ && !newlineGlitch_) {
    putBottomRightCell(byte);
    return;
  }
  moveTo(row, column);
  emitGlyph(byte);
  const std::size_t index = static_cast<std::size_t>((row - 1) * columns_ + column - 1);
  grid_[index] = byte;
  known_[index] = true;
  if (column < columns_) {
    terminalColumn_ = column + 1;
  } else {
    // After the last column the cursor is in the margin: wrapped already
    // (am), waiting to wrap (xenl) or still on the cell (no am), depending
    // on the terminal. Address it again before anything else.
    terminalRow_ = terminalColumn_ = 0;
  }
}

// A terminal with automatic margins and without the newline glitch wraps as
// soon as the bottom-right cell is written, and so scrolls the whole screen
// up. Switch the margins off around the cell where the terminal can; else
// write the glyph one cell to the left and insert the old left neighbour in
// front of it, which pushes it into the corner; else leave the cell alone.
void LinuxTerminal::putBottomRightCell(std::uint8_t byte) {
  const std::size_t index = grid_.size() - 1;
  auto record = [&] {
    grid_[index] = byte;
    known_[index] = true;
    terminalRow_ = terminalColumn_ = 0;
  };
  if (!rmam_.empty() && !smam_.empty()) {
    moveTo(rows_, columns_);
    endLineDrawing();
    output_ += rmam_;
    emitGlyph(byte);
    endLineDrawing();
    output_ += smam_;
    record();
    return;
  }
  if (known_[index] && grid_[index] == byte) return;
  const bool canInsert = !ich1_.empty() || !ich_.empty() || (!smir_.empty() && !rmir_.empty());
  if (columns_ >= 2 && canInsert) {
    const std::uint8_t left = cell(rows_, columns_ - 1);
    moveTo(rows_, columns_ - 1);
    emitGlyph(byte);
    endLineDrawing();
    output_ += terminfo_->format(cup_, rows_ - 1, columns_ - 2);
    if (!ich1_.empty() || !ich_.empty()) {
      output_ += !ich1_.empty() ? ich1_ : terminfo_->format(ich_, 1);
      emitGlyph(left);
      endLineDrawing();
    } else {
      output_ += smir_;
      emitGlyph(left);
      endLineDrawing();
      output_ += rmir_;
    }
    record();
  }
}

void LinuxTerminal::moveTo(int row, int column) {
  if (row == terminalRow_ && column == terminalColumn_) return;
  endLineDrawing();
  output_ += terminfo_->format(cup_, row - 1, column - 1);
  terminalRow_ = row;
  terminalColumn_ = column;
}

void LinuxTerminal::emitGlyph(std::uint8_t byte) {
  if (utf8_) {
    endLineDrawing();
    cp437::appendUtf8(output_, cp437::toUnicode(byte));
    return;
  }
  // Not UTF-8: ASCII as it is, the rest from the line-drawing set where the
  // terminal has the character, "?" where it has nothing.
  const char32_t glyph = cp437::toUnicode(byte);
  if (glyph < 0x7F) {
    endLineDrawing();
    output_.push_back(static_cast<char>(glyph));
    return;
  }
  if (const std::optional<char> vt100 = cp437::vt100LineDrawing(byte)) {
    const char drawn = lineDrawing_[static_cast<unsigned char>(*vt100)];
    if (drawn >= 0x20 && drawn < 0x7F) {
      // Terminals whose smacs shifts to G1 (SO) need G1 made the line-drawing
      // set first, or the letter itself would show.
      if (!lineDrawingEnabled_) {
        output_ += enacs_;
        lineDrawingEnabled_ = true;
      }
      if (!lineDrawingOn_) output_ += smacs_;
      lineDrawingOn_ = true;
      output_.push_back(drawn);
      return;
    }
  }
  endLineDrawing();
  output_.push_back('?');
}

void LinuxTerminal::endLineDrawing() {
  if (!lineDrawingOn_) return;
  output_ += rmacs_;
  lineDrawingOn_ = false;
}

void LinuxTerminal::ensureAttributes() {
  if (attributesSent_) return;
  output_ += attributesOn_;
  attributesSent_ = true;
}

void LinuxTerminal::writeOut(const std::string& bytes) const {
  writeAllRaw(outputFd_, bytes.data(), bytes.size());
}

// ---- Tone ----

void LinuxTerminal::sound(int frequencyHz, int durationMs) {
  if (virtualConsole_ && frequencyHz > 0 && durationMs > 0) {
    // The console's speaker: the PIT divisor in the low half, the time in
    // milliseconds in the high half. The kernel times it; no waiting here.
    const unsigned long argument = (static_cast<unsigned long>(durationMs) << 16) |
                                   (1193180UL / static_cast<unsigned long>(frequencyHz));
    if (ioctl(outputFd_, KDMKTONE, argument) == 0) return;
  }
  // Elsewhere the terminal's bell, at once and never into standard output.
  flush();
  writeOut(bel_.empty() ? std::string("\a") : bel_);
}

// ---- Keyboard ----

KeyEvent LinuxTerminal::readKey() {
  for (;;) {
    if (std::optional<KeyEvent> event = decoder_.next()) return *event;
    flush();
    // A lone Esc is Esc when nothing follows within 25 ms; so is any cut-off
    // sequence taken as it stands.
    if (!readAvailable(decoder_.holdsPartial() ? kEscTimeoutMs : -1)) decoder_.flushPending();
  }
}

bool LinuxTerminal::keyWaiting() {
  serviceResume();
  if (decoder_.hasEvent() || decoder_.holdsPartial()) return true;
  readAvailable(0);
  return decoder_.hasEvent() || decoder_.holdsPartial();
}

void LinuxTerminal::discardWaiting() {
  if (keyboardUsable_) tcflush(inputFd_, TCIFLUSH);
  decoder_.clear();
}

// Waits up to timeoutMs (-1: for ever) for input and feeds what came to the
// decoder. False when the time ran out.
bool LinuxTerminal::readAvailable(int timeoutMs) {
  const int resumeFd = gSignalRestore.owner == this ? gSignalRestore.resumePipe[0] : -1;
  for (;;) {
    pollfd fds[2] = {{inputFd_, POLLIN, 0}, {resumeFd, POLLIN, 0}};
    const int ready = poll(fds, resumeFd >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if (resumeFd >= 0 && (fds[1].revents & POLLIN) != 0) {
      serviceResume();
      if (fds[0].revents == 0) continue;
    }
    char buffer[256];
    const ssize_t n = read(inputFd_, buffer, sizeof buffer);
    if (n > 0) {
      std::string input(buffer, static_cast<std::size_t>(n));
      if (reportOutstanding_) takeCursorReport(input);
      decoder_.feed(input);
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    hangUp();
  }
}

void LinuxTerminal::serviceResume() {
  if (gSignalRestore.owner != this || gSignalRestore.resumePipe[0] < 0) return;
  char marks[16];
  bool resumed = false;
  while (read(gSignalRestore.resumePipe[0], marks, sizeof marks) > 0) resumed = true;
  if (resumed) redraw();
}

// The terminal went away under us (end of input, an I/O error): the same
// end as a hangup signal, and no busy loop on a dead descriptor.
void LinuxTerminal::hangUp() {
  raise(SIGHUP);
  _exit(128 + SIGHUP);
}

}  // namespace rp
