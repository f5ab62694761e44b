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

// A job on a queue of the print service. The document starts with its first
// byte, so that a printout that ends before any byte (at the title prompt)
// leaves a job without a document, which is cancelled.
class QueueJob : public DeviceHandle {
 public:
  QueueJob(std::unique_ptr<PrintClient> client, int job) : client_(std::move(client)), job_(job) {}
  QueueJob(const QueueJob&) = delete;
  QueueJob& operator=(const QueueJob&) = delete;
  ~QueueJob() override { close(); }

  DeviceWrite writeByte(std::uint8_t byte) override {
    if (!client_ || broken_) {
      return DeviceWrite::kOtherFailure;
    }
    if (!started_) {
      started_ = true;
      if (!client_->startDocument(job_, kJobName, kDocumentFormat)) {
        broken_ = true;
        return DeviceWrite::kOtherFailure;
      }
    }
    // The text layout bytes stay; every other control byte is shown by its
    // glyph, as on the screen, so a title cannot carry a printer's escape
    // sequence to a queue that passes the document through raw.
    text_.clear();
    if (byte == control::kCarriageReturn || byte == control::kLineFeed || byte == control::kTab) {
      text_.push_back(static_cast<char>(byte));
    } else {
      cp437::appendUtf8(text_, cp437::toUnicode(byte));
    }
    if (!client_->writeDocument(text_)) {
      broken_ = true;
      return DeviceWrite::kOtherFailure;
    }
    taken_ = true;
    return DeviceWrite::kWritten;
  }

  DeviceWrite close() override {
    if (!client_) {
      return DeviceWrite::kWritten;
    }
    if (!taken_) {
      client_->cancelJob(job_);
    } else if (!broken_) {
      client_->finishDocument();
    }
    // A stream that failed leaves what the service received to the service.
    client_.reset();
    return DeviceWrite::kWritten;
  }

 private:
  std::unique_ptr<PrintClient> client_;
  int job_;
  bool started_ = false;
  bool taken_ = false;
  bool broken_ = false;
  std::string text_;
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

std::unique_ptr<PrintClient> findPrintQueue(const PrintClientFactory& newClient,
                                            const std::optional<QueueName>& queue) {
  std::unique_ptr<PrintClient> client = newClient ? newClient() : nullptr;
  if (!client || !client->connect() || !client->findQueue(queue)) {
    return nullptr;
  }
  return client;
}

std::unique_ptr<DeviceHandle> openQueueJob(std::unique_ptr<PrintClient> client) {
  if (!client) {
    return nullptr;
  }
  const int job = client->createJob(kJobName);
  if (job <= 0) {
    return nullptr;
  }
  return std::make_unique<QueueJob>(std::move(client), job);
}

}  // namespace rp
