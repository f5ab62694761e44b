#include "platform/linux/screen_writer.h"

#include <sys/ioctl.h>

#include <algorithm>

#include "platform/linux/cp437.h"
#include "platform/linux/write.h"

namespace rp {
namespace {

constexpr int kCursorReportTimeoutMs = 100;
constexpr int kMostColumns = 254;
constexpr int kMostRows = 1000;

}  // namespace

ScreenWriter::ScreenWriter(int fd, const TerminalCapabilities& capabilities, TerminalModes& modes,
                           TerminalKeyboard& keyboard, bool outputIsConsole)
    : fd_(fd),
      capabilities_(capabilities),
      modes_(modes),
      keyboard_(keyboard),
      outputIsConsole_(outputIsConsole) {
  // A terminal that cannot place text shows nothing: its mode is that of no
  // screen at all, whatever its size.
  if (capabilities_.screenUsable) readSize();
  visibleColumns_ = columns_;
  visibleRows_ = rows_;
  grid_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), ' ');
  known_.assign(grid_.size(), false);
  if (capabilities_.screenUsable) {
    // Everything a handler's restore sends, whatever state the screen is in
    // then: line drawing off, the terminal's colours, its cursor style and
    // a visible cursor.
    const TerminalCapabilities& c = capabilities_;
    modes_.setResetBytes(fd_, c.rmacs + c.attributesOff + (c.ss.empty() ? "" : c.se) + c.cnorm);
  }
}

void ScreenWriter::readSize() {
  winsize size{};
  int cols = 0;
  int lines = 0;
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0) {
    cols = size.ws_col;
    lines = size.ws_row;
  }
  if (cols <= 0 && capabilities_.terminfo) cols = capabilities_.terminfo->number("cols");
  if (lines <= 0 && capabilities_.terminfo) lines = capabilities_.terminfo->number("lines");
  if (cols <= 0) cols = 80;
  if (lines <= 0) lines = 24;
  // The console counts columns in 8 bits, and 255 means "no limit". A size
  // beyond what a terminal can be (LINES from a serial line's 0 x 0, a
  // window of 65535 rows) is clamped, so the picture's cell count stays
  // small and never overflows.
  columns_ = std::clamp(cols, 1, kMostColumns);
  rows_ = std::clamp(lines, 1, kMostRows);
}

void ScreenWriter::readVisibleSize() {
  winsize size{};
  visibleColumns_ = columns_;
  visibleRows_ = rows_;
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) return;
  if (size.ws_col > 0) visibleColumns_ = std::min<int>(columns_, size.ws_col);
  if (size.ws_row > 0) visibleRows_ = std::min<int>(rows_, size.ws_row);
}

bool ScreenWriter::visible(int row, int column) const {
  return row <= visibleRows_ && column <= visibleColumns_;
}

bool ScreenWriter::wholeModeVisible() const {
  return visibleRows_ == rows_ && visibleColumns_ == columns_;
}

ScreenPosition ScreenWriter::startCursor() {
  if (startCursor_) return *startCursor_;
  startCursor_ = ScreenPosition{1, 1};
  if (!capabilities_.screenUsable || !keyboard_.available() || capabilities_.u7.empty()) {
    return *startCursor_;
  }
  flush();
  writeOut(capabilities_.u7);
  if (const std::optional<ScreenPosition> at =
          keyboard_.awaitCursorReport(kCursorReportTimeoutMs)) {
    startCursor_ =
        ScreenPosition{std::clamp(at->row, 1, rows_), std::clamp(at->column, 1, columns_)};
  }
  return *startCursor_;
}

void ScreenWriter::writeCells(ScreenPosition at, std::string_view bytes) {
  if (!capabilities_.screenUsable || at.row < 1 || at.row > rows_ || at.column < 1) return;
  ensureAttributes();
  int column = at.column;
  for (char c : bytes) {
    if (column > columns_) break;
    putCell(at.row, column++, static_cast<std::uint8_t>(c));
  }
  endLineDrawing();
}

void ScreenWriter::writeRepeated(ScreenPosition at, std::uint8_t byte, int count) {
  if (!capabilities_.screenUsable || at.row < 1 || at.row > rows_ || at.column < 1) return;
  ensureAttributes();
  for (int column = at.column; column < at.column + count && column <= columns_; ++column) {
    putCell(at.row, column, byte);
  }
  endLineDrawing();
}

void ScreenWriter::scrollUp(int top, int bottom, int count) {
  if (!capabilities_.screenUsable) return;
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top > bottom || count <= 0) return;
  count = std::min(count, bottom - top + 1);
  scrollPictureUp(top, bottom, count);

  const TerminalCapabilities& c = capabilities_;
  ensureAttributes();
  endLineDrawing();
  if (c.csr.empty() || c.ind.empty() || count == bottom - top + 1 || !wholeModeVisible()) {
    // No scroll region (or nothing survives, or the terminal is smaller
    // than the screen since a resize): draw the rows again.
    drawRowsFromGrid(top, bottom);
    endLineDrawing();
    return;
  }
  // Index at the bottom of a scroll region moves only the region's rows.
  // Setting the region homes the cursor on most terminals, so it is
  // addressed afresh both times.
  output_ += c.format(c.csr, top - 1, bottom - 1);
  terminalRow_ = terminalColumn_ = 0;
  moveTo(bottom, 1);
  for (int i = 0; i < count; ++i) output_ += c.ind;
  output_ += c.format(c.csr, 0, rows_ - 1);
  terminalRow_ = terminalColumn_ = 0;
  // Without back-colour erase the new rows come in the terminal's default
  // colours, which need not be black: paint them.
  if (!c.backColourErase && c.attributesOn != c.attributesOff) {
    drawRowsFromGrid(bottom - count + 1, bottom);
    endLineDrawing();
  }
}

// The picture first: rows move up, blanks come in.
void ScreenWriter::scrollPictureUp(int top, int bottom, int count) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      const std::size_t to = index(row, column);
      if (row + count <= bottom) {
        const std::size_t from =
            to + static_cast<std::size_t>(count) * static_cast<std::size_t>(columns_);
        grid_[to] = grid_[from];
        known_[to] = known_[from];
      } else {
        grid_[to] = ' ';
        known_[to] = true;
      }
    }
  }
}

void ScreenWriter::setCursor(ScreenPosition at) {
  wantedCursor_ = ScreenPosition{std::clamp(at.row, 1, rows_), std::clamp(at.column, 1, columns_)};
}

void ScreenWriter::setCursorShape(CursorShape shape) { wantedShape_ = shape; }

void ScreenWriter::flush() {
  if (!capabilities_.screenUsable) return;
  endLineDrawing();
  // The shape is a state: only a change since the last flush is sent. A
  // hide goes first, so the drawing happens with the cursor out of sight.
  const bool shapeChanges = wantedShape_ && (!sentShape_ || *sentShape_ != *wantedShape_);
  if (shapeChanges && *wantedShape_ == CursorShape::kHidden) {
    output_.insert(0, capabilities_.civis);
    visibilityChanged_ = true;
  }
  if (wantedCursor_) moveTo(wantedCursor_->row, wantedCursor_->column);
  if (shapeChanges && *wantedShape_ != CursorShape::kHidden) {
    output_ += shapeSequence(*wantedShape_);
    visibilityChanged_ = true;
    if (!capabilities_.ss.empty()) shapeChanged_ = true;
  }
  if (wantedShape_) sentShape_ = wantedShape_;
  writeOut(output_);
  output_.clear();
}

std::string ScreenWriter::shapeSequence(CursorShape shape) const {
  const TerminalCapabilities& c = capabilities_;
  const bool wasHidden = sentShape_ == CursorShape::kHidden;
  if (!c.ss.empty()) {
    // DECSCUSR: 4 steady underline, 2 steady block.
    const std::string style = c.format(c.ss, shape == CursorShape::kInsertBlock ? 2 : 4);
    return (wasHidden || !sentShape_ ? c.cnorm : std::string()) + style;
  }
  if (shape == CursorShape::kInsertBlock && !c.cvvis.empty()) return c.cvvis;
  return c.cnorm;
}

void ScreenWriter::restore() {
  if (capabilities_.screenUsable) {
    // Where output left the cursor, but no last hide: the reset shows it.
    wantedShape_ = sentShape_;
    flush();
    const TerminalCapabilities& c = capabilities_;
    std::string reset = attributesSent_ ? c.attributesOff : std::string();
    if (shapeChanged_ && !c.se.empty()) reset += c.se;
    if (visibilityChanged_ || shapeChanged_) reset += c.cnorm;
    writeOut(reset);
    attributesSent_ = false;
    sentShape_.reset();
    shapeChanged_ = visibilityChanged_ = false;
  }
  modes_.restore();
}

void ScreenWriter::ringBell() {
  // Drawing that is pending goes first, with the cursor state it wants; with
  // nothing to draw, the cursor is left as the terminal shows it.
  if (!output_.empty()) flush();
  writeOut(capabilities_.bel.empty() ? std::string("\a") : capabilities_.bel);
}

void ScreenWriter::redraw() {
  if (!capabilities_.screenUsable) return;
  // Nothing about the terminal can be trusted after someone else had it.
  attributesSent_ = false;
  lineDrawingOn_ = false;
  lineDrawingEnabled_ = false;
  sentShape_.reset();
  terminalRow_ = terminalColumn_ = 0;
  ensureAttributes();
  const TerminalCapabilities& c = capabilities_;
  if (!c.csr.empty() && wholeModeVisible()) output_ += c.format(c.csr, 0, rows_ - 1);
  drawRowsFromGrid(1, rows_);
  endLineDrawing();
  flush();
}

void ScreenWriter::resized() {
  readVisibleSize();
  redraw();
}

void ScreenWriter::drawRowsFromGrid(int top, int bottom) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = 1; column <= columns_; ++column) putCell(row, column, cell(row, column));
  }
}

void ScreenWriter::record(int row, int column, std::uint8_t byte) {
  const std::size_t i = index(row, column);
  grid_[i] = byte;
  known_[i] = true;
}

void ScreenWriter::putCell(int row, int column, std::uint8_t byte) {
  if (!visible(row, column)) {
    // Off the terminal since a resize made it smaller: sending it would wrap
    // or scroll the rows that do show. It is drawn when the terminal grows.
    record(row, column, byte);
    return;
  }
  if (row == rows_ && column == columns_ && capabilities_.autoMargin &&
      !capabilities_.newlineGlitch) {
    putBottomRightCell(byte);
    return;
  }
  moveTo(row, column);
  emitGlyph(byte);
  record(row, column, byte);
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
void ScreenWriter::putBottomRightCell(std::uint8_t byte) {
  const TerminalCapabilities& c = capabilities_;
  const std::size_t corner = grid_.size() - 1;
  auto placed = [&] {
    record(rows_, columns_, byte);
    terminalRow_ = terminalColumn_ = 0;
  };
  if (!c.rmam.empty() && !c.smam.empty()) {
    moveTo(rows_, columns_);
    endLineDrawing();
    output_ += c.rmam;
    emitGlyph(byte);
    endLineDrawing();
    output_ += c.smam;
    placed();
    return;
  }
  if (known_[corner] && grid_[corner] == byte) return;
  const bool canInsert = !c.ich1.empty() || !c.ich.empty() || (!c.smir.empty() && !c.rmir.empty());
  if (columns_ >= 2 && canInsert) {
    const std::uint8_t left = cell(rows_, columns_ - 1);
    moveTo(rows_, columns_ - 1);
    emitGlyph(byte);
    endLineDrawing();
    output_ += c.format(c.cup, rows_ - 1, columns_ - 2);
    if (!c.ich1.empty() || !c.ich.empty()) {
      output_ += !c.ich1.empty() ? c.ich1 : c.format(c.ich, 1);
      emitGlyph(left);
      endLineDrawing();
    } else {
      output_ += c.smir;
      emitGlyph(left);
      endLineDrawing();
      output_ += c.rmir;
    }
    placed();
  }
}

void ScreenWriter::moveTo(int row, int column) {
  if (row == terminalRow_ && column == terminalColumn_) return;
  endLineDrawing();
  output_ += capabilities_.format(capabilities_.cup, row - 1, column - 1);
  terminalRow_ = row;
  terminalColumn_ = column;
}

void ScreenWriter::emitGlyph(std::uint8_t byte) {
  const TerminalCapabilities& c = capabilities_;
  if (c.utf8) {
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
    const char drawn = c.lineDrawing[static_cast<unsigned char>(*vt100)];
    if (drawn >= 0x20 && drawn < 0x7F) {
      // Terminals whose smacs shifts to G1 (SO) need G1 made the line-drawing
      // set first, or the letter itself would show.
      if (!lineDrawingEnabled_) {
        output_ += c.enacs;
        lineDrawingEnabled_ = true;
      }
      if (!lineDrawingOn_) output_ += c.smacs;
      lineDrawingOn_ = true;
      output_.push_back(drawn);
      return;
    }
  }
  endLineDrawing();
  output_.push_back('?');
}

void ScreenWriter::endLineDrawing() {
  if (!lineDrawingOn_) return;
  output_ += capabilities_.rmacs;
  lineDrawingOn_ = false;
}

void ScreenWriter::ensureAttributes() {
  if (attributesSent_) return;
  output_ += capabilities_.attributesOn;
  attributesSent_ = true;
}

void ScreenWriter::writeOut(const std::string& bytes) const {
  writeAll(fd_, bytes.data(), bytes.size());
}

}  // namespace rp
