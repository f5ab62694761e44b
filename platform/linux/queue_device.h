#pragma once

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

// A client connected to the service and standing on the queue named (or the
// default queue); nothing when the client library cannot be loaded, the
// service cannot be reached or there is no such queue.
std::unique_ptr<PrintClient> findPrintQueue(const PrintClientFactory& newClient,
                                            const std::optional<QueueName>& queue);

// A job named "routeplotter" on the client's queue, as a printer device: its
// document is plain text in UTF-8, each code page 437 byte handed to the
// service as its glyph (CR, LF and TAB as themselves) when it is written; a
// job that took no byte is cancelled at close. Nothing when the queue refuses
// the job.
std::unique_ptr<DeviceHandle> openQueueJob(std::unique_ptr<PrintClient> client);

}  // namespace rp
