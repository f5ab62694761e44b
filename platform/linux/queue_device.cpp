#include "platform/linux/queue_device.h"

#include <cstddef>
#include <string>
#include <utility>

#include "platform/control_characters.h"
#include "platform/linux/cp437.h"

namespace rp {

namespace {

constexpr std::string_view kJobName = "routeplotter";
constexpr std::string_view kDocumentFormat = "text/plain";
// The service's own limit on the length of a queue's or an instance's name.
constexpr std::size_t kLongestName = 127;

bool isNamePart(std::string_view part) {
  if (part.empty() || part.size() > kLongestName) {
    return false;
  }
  for (const char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 127 || c == '/') {
      return false;
    }
  }
  return true;
}

// A line longer than this (none that the program prints) goes in parts.
constexpr std::size_t kLongestPart = 4096;

class QueueJob : public DeviceHandle {
 public:
  explicit QueueJob(std::unique_ptr<PrintClient> client) : client_(std::move(client)) {}
  QueueJob(const QueueJob&) = delete;
  QueueJob& operator=(const QueueJob&) = delete;
  ~QueueJob() override { close(); }

  DeviceWrite writeByte(std::uint8_t byte) override {
    if (!client_) {
      return DeviceWrite::kOtherFailure;
    }
    if (broken_) {
      return failure();
    }
    if (job_ == 0 && !begin()) {
      return fail();
    }
    // The text layout bytes stay; every other control byte is shown by its
    // glyph, as on the screen, so a title cannot carry a printer's escape
    // sequence to a queue that passes the document through raw.
    if (byte == control::kCarriageReturn || byte == control::kLineFeed || byte == control::kTab) {
      line_.push_back(static_cast<char>(byte));
    } else {
      cp437::appendUtf8(line_, cp437::toUnicode(byte));
    }
    if (byte == control::kLineFeed || line_.size() >= kLongestPart) {
      return sendLine() ? DeviceWrite::kWritten : fail();
    }
    return DeviceWrite::kWritten;
  }

  DeviceWrite close() override {
    if (!client_) {
      return DeviceWrite::kWritten;
    }
    const DeviceWrite result = end();
    client_.reset();
    return result;
  }

 private:
  bool begin() {
    job_ = client_->createJob(kJobName);
    if (job_ <= 0) {
      job_ = 0;
      return false;
    }
    documentStarted_ = client_->startDocument(job_, kJobName, kDocumentFormat);
    return documentStarted_;
  }

  bool sendLine() {
    if (line_.empty()) {
      return true;
    }
    const bool sent = client_->writeDocument(line_);
    line_.clear();
    return sent;
  }

  DeviceWrite fail() {
    broken_ = true;
    return failure();
  }

  // A wait the user broke off is no fault of the printer's.
  DeviceWrite failure() const {
    return client_->brokenOff() ? DeviceWrite::kBrokenOff : DeviceWrite::kOtherFailure;
  }

  DeviceWrite end() {
    if (job_ == 0) {
      // No byte came, or the job could not be made: there is no job.
      return broken_ ? failure() : DeviceWrite::kWritten;
    }
    if (!broken_ && sendLine() && client_->finishDocument()) {
      // Taken is not yet printed: the service may have aborted the job, or
      // someone cancelled it, and answered the document all the same.
      const JobOutcome outcome = client_->outcome(job_);
      if (client_->brokenOff()) {
        return DeviceWrite::kBrokenOff;
      }
      return outcome == JobOutcome::kLost ? DeviceWrite::kOtherFailure : DeviceWrite::kWritten;
    }
    // What was sent prints where the service still takes the document;
    // else the job goes, so that it is not left held without one.
    if (!documentStarted_ || !client_->finishDocument()) {
      client_->cancelJob(job_);
    }
    return failure();
  }

  std::unique_ptr<PrintClient> client_;
  int job_ = 0;
  bool documentStarted_ = false;
  bool broken_ = false;
  std::string line_;
};

}  // namespace

std::optional<QueueName> queueNameOf(std::string_view text) {
  const std::size_t slash = text.find('/');
  QueueName queue{std::string(text.substr(0, slash)), ""};
  if (!isNamePart(queue.name)) {
    return std::nullopt;
  }
  if (slash != std::string_view::npos) {
    queue.instance = std::string(text.substr(slash + 1));
    if (!isNamePart(queue.instance)) {
      return std::nullopt;
    }
  }
  return queue;
}

FoundQueue findPrintQueue(const PrintClientFactory& newClient,
                          const std::optional<QueueName>& queue, std::chrono::milliseconds limit) {
  FoundQueue found;
  found.client = newClient ? newClient() : nullptr;
  if (found.client) {
    found.lookup = found.client->findQueue(queue, limit);
  }
  return found;
}

std::unique_ptr<DeviceHandle> openQueueJob(std::unique_ptr<PrintClient> client) {
  if (!client) {
    return nullptr;
  }
  return std::make_unique<QueueJob>(std::move(client));
}

}  // namespace rp
