#pragma once

// A print service in memory, and the clients of it that the queue device
// uses in place of the real client library.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/print_client.h"

namespace rp::testing {

struct FakeJob {
  int id = 0;
  std::string queue;
  std::string name;
  std::vector<std::string> documents;  // "name format" of each started
  std::string bytes;
  std::vector<std::string> writes;  // each writeDocument call
  bool finished = false;
  bool cancelled = false;
  // What the service says became of it once its document is finished.
  JobOutcome outcome = JobOutcome::kTaken;
};

struct FakeQueue {
  bool accepting = true;
};

class FakePrintService {
 public:
  // What the service is like.
  bool libraryLoads = true;
  bool reachable = true;
  std::map<std::string, FakeQueue> queues;
  // What the default queue is, as the client would choose it; empty: none.
  // A name that is no queue is a default the user named that does not exist.
  std::string defaultQueue;
  bool documentsRefused = false;
  bool finishRefused = false;
  // What becomes of every job made from here on.
  JobOutcome outcome = JobOutcome::kTaken;
  // The write (counted from 1 over the whole run) that the stream fails at,
  // and every one after it.
  std::optional<int> streamFailsAtWrite;
  // The user types Ctrl-C while the queue is looked for, or at that write.
  bool brokenOffAtLookup = false;
  std::optional<int> brokenOffAtWrite;

  // What happened.
  std::vector<FakeJob> jobs;
  std::vector<std::optional<QueueName>> lookups;
  std::vector<std::chrono::milliseconds> limits;
  int clientsMade = 0;
  int clientsOpen = 0;
  int writes = 0;

  PrintClientFactory factory() {
    return [this]() -> std::unique_ptr<PrintClient> {
      if (!libraryLoads) {
        return nullptr;
      }
      return std::make_unique<Client>(*this);
    };
  }

  FakeJob& job(std::size_t i) { return jobs.at(i); }

 private:
  class Client : public PrintClient {
   public:
    explicit Client(FakePrintService& service) : service_(service) {
      ++service_.clientsMade;
      ++service_.clientsOpen;
    }
    ~Client() override { --service_.clientsOpen; }

    QueueLookup findQueue(const std::optional<QueueName>& queue,
                          std::chrono::milliseconds limit) override {
      service_.lookups.push_back(queue);
      service_.limits.push_back(limit);
      if (service_.brokenOffAtLookup) {
        brokenOff_ = true;
        return QueueLookup::kBrokenOff;
      }
      if (!service_.reachable) {
        return QueueLookup::kNoAnswer;
      }
      const std::string name = queue ? queue->name : service_.defaultQueue;
      if (name.empty()) {
        return QueueLookup::kNoDefault;
      }
      if (!service_.queues.contains(name)) {
        return QueueLookup::kMissing;
      }
      queue_ = name;
      return service_.queues.at(name).accepting ? QueueLookup::kAccepting
                                                : QueueLookup::kNotAccepting;
    }
    int createJob(std::string_view jobName) override {
      if (!service_.reachable || queue_.empty() || !service_.queues.at(queue_).accepting) {
        return 0;
      }
      FakeJob job;
      job.outcome = service_.outcome;
      job.id = static_cast<int>(service_.jobs.size()) + 100;
      job.queue = queue_;
      job.name = std::string(jobName);
      service_.jobs.push_back(job);
      return job.id;
    }
    bool startDocument(int job, std::string_view documentName, std::string_view format) override {
      if (!service_.reachable || service_.documentsRefused) {
        return false;
      }
      jobOf(job).documents.push_back(std::string(documentName) + " " + std::string(format));
      current_ = job;
      return true;
    }
    bool writeDocument(std::string_view bytes) override {
      ++service_.writes;
      if (brokenOff_ || service_.brokenOffAtWrite == service_.writes) {
        brokenOff_ = true;
        return false;
      }
      if (!service_.reachable ||
          (service_.streamFailsAtWrite && service_.writes >= *service_.streamFailsAtWrite)) {
        return false;
      }
      FakeJob& job = jobOf(current_);
      job.bytes.append(bytes);
      job.writes.emplace_back(bytes);
      return true;
    }
    bool finishDocument() override {
      if (brokenOff_ || !service_.reachable || service_.finishRefused || current_ == 0) {
        return false;
      }
      jobOf(current_).finished = true;
      return true;
    }
    JobOutcome outcome(int job) override {
      return service_.reachable && !brokenOff_ ? jobOf(job).outcome : JobOutcome::kUnknown;
    }
    void cancelJob(int job) override {
      if (service_.reachable && !brokenOff_) {
        jobOf(job).cancelled = true;
      }
    }

    bool brokenOff() const override { return brokenOff_; }

   private:
    FakeJob& jobOf(int id) { return service_.jobs.at(static_cast<std::size_t>(id - 100)); }

    FakePrintService& service_;
    std::string queue_;
    int current_ = 0;
    // No exchange is made once the user broke one off.
    bool brokenOff_ = false;
  };
};

}  // namespace rp::testing
