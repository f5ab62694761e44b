#pragma once

#include <chrono>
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

// What looking for a queue found.
enum class QueueLookup {
  kAccepting,     // there, and it takes jobs
  kNotAccepting,  // there, but it refuses jobs
  kMissing,       // no such queue; or the default the user named is none
  kNoDefault,     // nothing named, and the service has no default queue
  kNoAnswer,      // the service cannot be reached, or did not answer in time
  kBrokenOff,     // the user broke off the wait with Ctrl-C
};

// What became of a job whose document is finished.
enum class JobOutcome {
  kTaken,  // waiting, held, printing or printed: the service has it
  kLost,   // aborted or cancelled: it will not print
  kUnknown,
};

// The few calls of the print service's client that a printout needs, in the
// order it makes them: find the queue; then at the first byte
// create a job there and start its one document, write it a line at a
// time, finish it and ask what became of the job; or cancel it.
//
// Every exchange is bounded as a whole by the limit given to findQueue: an
// exchange not finished within it fails, however the service trickles its
// bytes, and finding the queue takes no longer than the limit all told.
class PrintClient {
 public:
  virtual ~PrintClient() = default;
  // Connects to the service and finds the queue named, or with nothing
  // named the default queue as the service's own commands choose it
  // (LPDEST, PRINTER, the user's lpoptions, the server's default), with the
  // user's saved options for it.
  virtual QueueLookup findQueue(const std::optional<QueueName>& queue,
                                std::chrono::milliseconds limit) = 0;
  // A new job with that name on the queue found; 0 when there is none.
  virtual int createJob(std::string_view jobName) = 0;
  // The job's one and last document.
  virtual bool startDocument(int job, std::string_view documentName, std::string_view format) = 0;
  // The bytes go to the service before this returns.
  virtual bool writeDocument(std::string_view bytes) = 0;
  // The document ends; false when the service did not take it.
  virtual bool finishDocument() = 0;
  virtual JobOutcome outcome(int job) = 0;
  // Its answer is not looked at.
  virtual void cancelJob(int job) = 0;
  // Whether the user broke off a wait for the service (Ctrl-C); no further
  // exchange is made then.
  virtual bool brokenOff() const = 0;
};

// The keyboard while the service is waited for: its descriptor, and where
// the bytes read meanwhile go back to, so that keys typed ahead are kept.
// A Ctrl-C among them ends the wait. No descriptor: nothing ends it.
struct WaitKeys {
  int fd = -1;
  std::function<void(std::string_view)> giveBack;
};

// A new client of the print service, waiting with the keyboard as it is at
// that moment; nothing when its library cannot be loaded.
using PrintClientFactory = std::function<std::unique_ptr<PrintClient>()>;

}  // namespace rp
