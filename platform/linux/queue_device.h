#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/devices.h"
#include "platform/linux/print_client.h"

namespace rp {

// The queue that the text after "lp:" names: NAME or NAME/INSTANCE, each 1 to
// 127 bytes with no blank, no control byte and no further slash, as the print
// service names its queues. Nothing for any other text (the empty text, the
// default queue, is the caller's to see).
std::optional<QueueName> queueNameOf(std::string_view text);

// The limit on every exchange with the print service, unless the
// environment sets another (ROUTEPLOTTER_PRINT_TIMEOUT).
inline constexpr std::chrono::milliseconds kPrintServiceLimit{30000};

// A client connected to the service, and what it found for the queue named
// (or the default queue); no client when its library cannot be loaded.
struct FoundQueue {
  std::unique_ptr<PrintClient> client;
  QueueLookup lookup = QueueLookup::kNoAnswer;
};
FoundQueue findPrintQueue(const PrintClientFactory& newClient,
                          const std::optional<QueueName>& queue, std::chrono::milliseconds limit);

// The client's queue as a printer device. At its first byte a job named
// "routeplotter" is made there and its document started, so that no wait
// at the title prompt can let the service drop a job without a document,
// and an end before any byte leaves no job. The document is plain text in
// UTF-8, each code page 437 byte handed to the service as its glyph (CR, LF
// and TAB as themselves), a line at a time. Close finishes it and asks the
// service what became of the job: aborted or cancelled is a failure. After
// a failure the job is finished where the service still takes the
// document, else cancelled: never left held.
std::unique_ptr<DeviceHandle> openQueueJob(std::unique_ptr<PrintClient> client);

}  // namespace rp
