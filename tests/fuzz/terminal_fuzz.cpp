// The whole program through the terminal path: key bytes go through the real
// key decoder into the line editor and the dialogue, and the console draws on
// a cell screen of any width from 1 to 254. Every run must end through quit,
// the interrupt or the failure path with the terminal given back, or wait
// for more keys; the screen is only ever written inside its cells.
//
// The input: byte 0 the width (1..254), byte 1 the height (2..61), byte 2
// flags (bit 0: every key typed ahead rather than one read per byte; bit 1:
// standard output redirected; bit 2: the printer fails at its 40th byte),
// byte 3 the length of NO87 (0..63), then NO87, then the bytes the terminal
// sends for the keys.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/program.h"
#include "platform/linux/key_decoder.h"
#include "tests/fakes/fakes.h"

namespace {

// Thrown when the program waits for a key that the input does not have.
struct KeysExhausted {};

// A terminal's keyboard: the bytes arrive in reads, one byte each when keys
// are typed at normal speed, in pieces of up to 256 bytes when typed ahead
// or pasted, and a pause at the end lets the decoder take what it holds.
class DecodedKeyboard : public rp::Keyboard {
 public:
  DecodedKeyboard(std::string_view bytes, bool typedAhead)
      : bytes_(bytes), typedAhead_(typedAhead) {}

  bool available() const override { return true; }

  rp::KeyEvent readKey() override {
    for (;;) {
      if (const std::optional<rp::KeyEvent> event = decoder_.next()) return *event;
      if (at_ < bytes_.size()) {
        read();
      } else if (decoder_.awaitsPause()) {
        decoder_.flushPending();
      } else {
        throw KeysExhausted{};
      }
    }
  }

  bool keyWaiting() override {
    if (decoder_.hasEvent() || decoder_.holdsPartial()) return true;
    if (!typedAhead_ || at_ >= bytes_.size()) return false;
    read();
    return decoder_.hasEvent() || decoder_.holdsPartial();
  }

  void discardWaiting() override {
    decoder_.clear();
    // Typed ahead, everything not yet read is waiting, so it goes too.
    if (typedAhead_) at_ = bytes_.size();
  }

 private:
  void read() {
    const std::size_t n = typedAhead_ ? 256 : 1;
    decoder_.feed(bytes_.substr(at_, n));
    at_ = std::min(bytes_.size(), at_ + n);
  }

  std::string_view bytes_;
  bool typedAhead_;
  std::size_t at_ = 0;
  rp::KeyDecoder decoder_;
};

// The cell screen, which stops the run when anything is written outside its
// cells or the cursor is put off the screen.
class CheckedScreen : public rp::testing::FakeScreen {
 public:
  using FakeScreen::FakeScreen;

  void writeCells(rp::ScreenPosition at, std::string_view bytes) override {
    check(at, static_cast<int>(bytes.size()), "writeCells");
    FakeScreen::writeCells(at, bytes);
  }
  void writeRepeated(rp::ScreenPosition at, std::uint8_t byte, int count) override {
    check(at, count, "writeRepeated");
    FakeScreen::writeRepeated(at, byte, count);
  }
  void scrollUp(int top, int bottom, int count) override {
    if (top < 1 || top > bottom || bottom > rows() || count < 1) {
      fault("scrollUp", {top, bottom});
    }
    FakeScreen::scrollUp(top, bottom, count);
  }
  void setCursor(rp::ScreenPosition at) override {
    check(at, 1, "setCursor");
    FakeScreen::setCursor(at);
  }

 private:
  void check(rp::ScreenPosition at, int count, const char* what) const {
    if (at.row < 1 || at.row > rows() || at.column < 1 || count < 0 ||
        at.column + count - 1 > columns()) {
      fault(what, at);
    }
  }
  [[noreturn]] void fault(const char* what, rp::ScreenPosition at) const {
    std::fprintf(stderr, "%s at %d,%d on a screen of %d by %d\n", what, at.row, at.column,
                 columns(), rows());
    std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int width = 1 + data[0] % 254;
  const int height = 2 + data[1] % 60;
  const std::uint8_t flags = data[2];
  const std::size_t no87Length = std::min<std::size_t>(data[3] % 64, size - 4);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  // An environment variable ends at its first zero byte.
  std::string no87(rest.substr(0, no87Length));
  no87.resize(std::min(no87.size(), no87.find('\0')));

  CheckedScreen screen(width, height);
  rp::testing::FakeTone tone;
  DecodedKeyboard keyboard(rest.substr(no87Length), (flags & 1) != 0);
  rp::testing::MemoryStdHandles handles;
  handles.inputIsKeyboard_ = true;
  handles.outputIsConsole_ = (flags & 2) == 0;
  rp::testing::RecordingDevices devices;
  if ((flags & 4) != 0) devices.device("LPT1").failAt = 40;
  rp::testing::FakeProcess process;
  if (!no87.empty()) process.env["NO87"] = no87;

  try {
    rp::runProgram(rp::PlatformRoles{screen, tone, keyboard, handles, devices, process});
  } catch (const rp::testing::ProcessExited& exited) {
    // Every end gives the terminal back, and ends with 0 or -1.
    if (screen.restores == 0 || (exited.status != 0 && exited.status != -1)) {
      std::fprintf(stderr, "end with status %d, %d restores\n", exited.status, screen.restores);
      std::abort();
    }
  } catch (const KeysExhausted&) {
    // Waiting for a key the input does not have: the run is over.
  }
  return 0;
}
