#include "platform/linux/terminal_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace rp {
namespace {

// A lone Esc is Esc when nothing follows within this time.
constexpr int kEscTimeoutMs = 25;
// How often a wait without a wake-up descriptor looks for a continue or a
// resize that came just before it began.
constexpr int kUnwokenLookMs = 200;

}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, bool usable, const TerminalCapabilities& capabilities)
    : fd_(fd), usable_(usable) {
  if (capabilities.terminfo && capabilities.terminfo->loaded()) {
    decoder_.addTerminfoKeys(
        [&capabilities](const char* name) { return capabilities.keyString(name); });
  }
}

void TerminalKeyboard::watch(TerminalSignals& signals,
                             std::function<void(TerminalSignals::Events)> onEvents) {
  signals_ = &signals;
  onEvents_ = std::move(onEvents);
}

KeyEvent TerminalKeyboard::readKey() {
  for (;;) {
    if (std::optional<KeyEvent> event = decoder_.next()) return *event;
    if (beforeWaiting_) beforeWaiting_();
    // A lone Esc is Esc when nothing follows within 25 ms; so is any cut-off
    // sequence taken as it stands.
    if (!readAvailable(decoder_.awaitsPause() ? kEscTimeoutMs : -1)) decoder_.flushPending();
  }
}

bool TerminalKeyboard::keyWaiting() {
  serviceSignals();
  if (decoder_.hasEvent() || decoder_.holdsPartial()) return true;
  readAvailable(0);
  return decoder_.hasEvent() || decoder_.holdsPartial();
}

void TerminalKeyboard::discardWaiting() {
  if (usable_) tcflush(fd_, TCIFLUSH);
  decoder_.clear();
}

std::optional<ScreenPosition> TerminalKeyboard::awaitCursorReport(int timeoutMs) {
  reportOutstanding_ = true;
  std::optional<ScreenPosition> at;
  std::string input;
  for (int waited = 0; waited < timeoutMs && reportOutstanding_;) {
    constexpr int kStepMs = 10;
    pollfd in{fd_, POLLIN, 0};
    const int ready = poll(&in, 1, kStepMs);
    waited += kStepMs;
    if (ready <= 0) continue;
    char buffer[64];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    input.append(buffer, static_cast<std::size_t>(n));
    if (std::optional<ScreenPosition> report = takeCursorReport(input)) at = report;
  }
  decoder_.feed(input);
  return at;
}

// The cursor report, Esc [ row ; column R, taken out of the input; it may
// come between keys typed ahead.
std::optional<ScreenPosition> TerminalKeyboard::takeCursorReport(std::string& input) {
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

// Waits up to timeoutMs (-1: for ever) for input and feeds what came to the
// decoder. False when the time ran out.
bool TerminalKeyboard::readAvailable(int timeoutMs) {
  const int eventFd = signals_ != nullptr ? signals_->eventFd() : -1;
  // Without a descriptor to wake it, the wait is cut short by the signal
  // itself; one that lands just before the wait begins is seen at the next
  // look, so a wait for ever looks now and then.
  const bool unwoken = signals_ != nullptr && eventFd < 0;
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {eventFd, POLLIN, 0}};
    const int wait =
        unwoken && (timeoutMs < 0 || timeoutMs > kUnwokenLookMs) ? kUnwokenLookMs : timeoutMs;
    const int ready = poll(fds, eventFd >= 0 ? 2 : 1, wait);
    if (ready < 0 && errno == EINTR) {
      serviceSignals();
      continue;
    }
    // A wait that keeps failing would spin at full speed: the terminal is
    // as good as gone.
    if (ready < 0) hangUp();
    if (ready == 0) {
      if (wait == timeoutMs) return false;
      serviceSignals();
      if (timeoutMs > 0) timeoutMs -= wait;
      continue;
    }
    if (eventFd >= 0 && (fds[1].revents & POLLIN) != 0) {
      serviceSignals();
      if (fds[0].revents == 0) continue;
    }
    char buffer[256];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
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

void TerminalKeyboard::serviceSignals() {
  if (signals_ == nullptr) return;
  const TerminalSignals::Events events = signals_->takeEvents();
  if ((events.resumed || events.resized) && onEvents_) onEvents_(events);
}

// The terminal went away under us (end of input, an I/O error): the same
// end as a hangup signal, and no busy loop on a dead descriptor.
void TerminalKeyboard::hangUp() {
  raise(SIGHUP);
  _exit(128 + SIGHUP);
}

}  // namespace rp
