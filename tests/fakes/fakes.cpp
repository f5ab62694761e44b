/*
 * Implements the fakes' behaviour that takes more than a line: a clipped cell grid, a queue of key
 * batches, byte input from a string, recording devices and a process whose exit throws. Calls
 * update public counters and logs that tests read afterwards. Devices are reached through
 * short-lived handles, but their records stay in RecordingDevices and outlast each close.
 */
#include "tests/fakes/fakes.h"

#include <algorithm>

namespace rp::testing {

FakeScreen::FakeScreen(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), ' ')) {}

void FakeScreen::writeCells(ScreenPosition at, std::string_view bytes) {
  ++writeCellsCalls;
  int c = at.column;
  for (const char b : bytes) {
    // Positions are 1-based, and cells outside the grid are dropped without wrapping. Writing
    // "abc" at column 79 of 80 stores a and b and loses c.
    if (at.row >= 1 && at.row <= rows_ && c >= 1 && c <= columns_) {
      cells_[static_cast<std::size_t>(at.row - 1)][static_cast<std::size_t>(c - 1)] = b;
    }
    ++c;
  }
}

void FakeScreen::writeRepeated(ScreenPosition at, std::uint8_t byte, int count) {
  ++writeRepeatedCalls;
  for (int i = 0; i < count; ++i) {
    const int c = at.column + i;
    if (at.row >= 1 && at.row <= rows_ && c >= 1 && c <= columns_) {
      cells_[static_cast<std::size_t>(at.row - 1)][static_cast<std::size_t>(c - 1)] =
          static_cast<char>(byte);
    }
  }
}

// Rows top to bottom are inclusive and must lie within the grid, as the indexing is unchecked. For
// rows 1 to 3 and a count of 1, row 2 moves to 1, row 3 moves to 2 and row 3 becomes blank.
void FakeScreen::scrollUp(int top, int bottom, int count) {
  ++scrolls;
  for (int n = 0; n < count; ++n) {
    for (int r = top; r < bottom; ++r) {
      cells_[static_cast<std::size_t>(r - 1)] = cells_[static_cast<std::size_t>(r)];
    }
    cells_[static_cast<std::size_t>(bottom - 1)] =
        std::string(static_cast<std::size_t>(columns_), ' ');
  }
}

void FakeScreen::setCursor(ScreenPosition at) {
  // toldCursor_ starts empty, so the first call counts even when it names the position the cursor
  // already has.
  if (toldCursor_ != at) {
    ++setCursorCalls;
    toldCursor_ = at;
  }
  cursor = at;
}

void FakeScreen::setCursorShape(CursorShape newShape) {
  if (toldShape_ != newShape) {
    shapeHistory.push_back(newShape);
    toldShape_ = newShape;
  }
  shape = newShape;
}

std::string FakeScreen::row(int r) const { return cells_.at(static_cast<std::size_t>(r - 1)); }

std::string FakeScreen::trimmedRow(int r) const {
  std::string text = row(r);
  // For a blank row the search gives npos, and adding 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::uint8_t FakeScreen::cell(int r, int c) const {
  return static_cast<std::uint8_t>(
      cells_.at(static_cast<std::size_t>(r - 1)).at(static_cast<std::size_t>(c - 1)));
}

void FakeScreen::fill(std::uint8_t byte) {
  for (auto& r : cells_) {
    std::fill(r.begin(), r.end(), static_cast<char>(byte));
  }
}

// readKey() leaves a used-up batch at the front with its waiting flag set. It has to go before the
// front is examined, or keyWaiting() would report a key that is not there.
void ScriptedKeyboard::dropEmpty() {
  while (!batches_.empty() && batches_.front().keys.empty()) {
    batches_.pop_front();
  }
}

KeyEvent ScriptedKeyboard::readKey() {
  dropEmpty();
  if (batches_.empty()) {
    throw KeyboardExhausted{};
  }
  ++reads;
  Batch& batch = batches_.front();
  const KeyEvent key = batch.keys.front();
  batch.keys.pop_front();
  // The rest of a batch that has begun to arrive is waiting in the buffer.
  batch.waiting = true;
  return key;
}

bool ScriptedKeyboard::keyWaiting() {
  dropEmpty();
  return !batches_.empty() && batches_.front().waiting;
}

void ScriptedKeyboard::discardWaiting() {
  ++discards;
  dropEmpty();
  // Stops at the first batch that is not waiting, so after typeAhead("ab") and press('c') a
  // discard drops a and b but keeps c.
  while (!batches_.empty() && batches_.front().waiting) {
    batches_.pop_front();
    dropEmpty();
  }
}

void ScriptedKeyboard::press(KeyEvent key) { batches_.push_back(Batch{{key}, false}); }

void ScriptedKeyboard::type(std::string_view text) {
  for (const char c : text) {
    press(static_cast<std::uint8_t>(c));
  }
}

void ScriptedKeyboard::typeAhead(std::string_view text) {
  Batch batch{{}, true};
  for (const char c : text) {
    batch.keys.push_back(KeyEvent{static_cast<std::uint8_t>(c), 0});
  }
  batches_.push_back(std::move(batch));
}

void ScriptedKeyboard::typeAhead(std::vector<KeyEvent> keys) {
  batches_.push_back(Batch{{keys.begin(), keys.end()}, true});
}

std::size_t ScriptedKeyboard::keysLeft() const {
  std::size_t n = 0;
  for (const auto& b : batches_) {
    n += b.keys.size();
  }
  return n;
}

std::optional<std::uint8_t> MemoryStdHandles::readByte() {
  // Once the input is used up, each further read reports its end again.
  if (inputPosition >= input.size()) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(input[inputPosition++]);
}

namespace {

class RecordingHandle : public DeviceHandle {
 public:
  explicit RecordingHandle(RecordingDevice& device) : device_(device) {}
  DeviceWrite writeByte(std::uint8_t byte) override {
    // Failed writes count too, so a failure persists: with failAt at 2, bytes 0 and 1 are recorded
    // and each later write fails until the test changes failAt.
    if (device_.failAt && device_.writes >= *device_.failAt) {
      ++device_.writes;
      return device_.failure;
    }
    ++device_.writes;
    device_.bytes.push_back(static_cast<char>(byte));
    return DeviceWrite::kWritten;
  }
  DeviceWrite close() override {
    ++device_.closes;
    // The device counts as closed even when closeResult reports a failure.
    device_.open = false;
    return device_.closeResult;
  }

 private:
  // Refers to an entry in a std::map, which stays put when other devices are added.
  // RecordingDevices must outlive its handles.
  RecordingDevice& device_;
};

}  // namespace

std::unique_ptr<DeviceHandle> RecordingDevices::open(std::string_view systemName) {
  openedNames.emplace_back(systemName);
  // The name is logged before this check, so a refused open shows in openedNames but creates no
  // device record.
  if (std::find(unavailable.begin(), unavailable.end(), systemName) != unavailable.end()) {
    return nullptr;
  }
  // Reopening a name finds the same record, so bytes and the write count carry on from the
  // previous handle.
  RecordingDevice& d = device(systemName);
  ++d.opens;
  d.open = true;
  return std::make_unique<RecordingHandle>(d);
}

std::optional<std::string> FakeProcess::environment(std::string_view name) {
  const auto it = env.find(std::string(name));
  if (it == env.end()) {
    return std::nullopt;
  }
  return it->second;
}

void FakeProcess::exit(int status) {
  // Stored before the throw, so the status can still be read if the exception is caught elsewhere.
  exitStatus = status;
  throw ProcessExited{status};
}

}  // namespace rp::testing
