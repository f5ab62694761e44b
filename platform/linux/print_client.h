#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rp {

// A queue of the print service and, optionally, one of the user's saved
// instances of it (a set of options under a name of their own).
struct QueueName {
  std::string name;
  std::string instance;  // empty: the queue itself
  bool operator==(const QueueName&) const = default;
};

// The few calls of the print service's client that a printout needs, in the
// order it makes them: connect, find the queue, create a job there, then
// start its one document, write it, and finish it or cancel the job.
class PrintClient {
 public:
  virtual ~PrintClient() = default;
  // False when the service cannot be reached.
  virtual bool connect() = 0;
  // The queue named, or with nothing named the default queue as the
  // service's own commands choose it (LPDEST, PRINTER, the user's lpoptions,
  // the server's default), with the user's saved options for it. False when
  // there is no such queue.
  virtual bool findQueue(const std::optional<QueueName>& queue) = 0;
  // A new job with that name on the queue found; 0 when the queue refuses it.
  virtual int createJob(std::string_view jobName) = 0;
  // The job's one and last document.
  virtual bool startDocument(int job, std::string_view documentName, std::string_view format) = 0;
  // The bytes go to the service before this returns.
  virtual bool writeDocument(std::string_view bytes) = 0;
  // The service prints the job; its answer is not looked at.
  virtual void finishDocument() = 0;
  // Its answer is not looked at.
  virtual void cancelJob(int job) = 0;
};

// A new client of the print service; nothing when its library cannot be
// loaded.
using PrintClientFactory = std::function<std::unique_ptr<PrintClient>()>;

}  // namespace rp
