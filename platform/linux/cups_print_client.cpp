#include "platform/linux/cups_print_client.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/linux/loaded_library.h"

namespace rp {

namespace {

constexpr const char* kLibraryName = "libcups.so.2";
// While the queue is looked for, the service's silence is looked at this
// often against the open's one limit.
constexpr double kOpenLookSeconds = 1.0;
// The longest single wait of an exchange's watcher.
constexpr long long kLongestPollMs = 1000LL * 60 * 60;
// The key that breaks a wait off, as the raw terminal sends it.
constexpr char kCtrlC = '\x03';

}  // namespace

// The library's calls, by the types its header declares them with, so that
// a call made through a pointer is checked like a direct one.
struct CupsLibrary::Calls {
  decltype(&::cupsServer) server = nullptr;
  decltype(&::ippPort) port = nullptr;
  decltype(&::cupsEncryption) encryption = nullptr;
  decltype(&::cupsUser) user = nullptr;
  decltype(&::cupsLastError) lastError = nullptr;
  decltype(&::httpConnect2) connect = nullptr;
  decltype(&::httpClose) close = nullptr;
  decltype(&::httpSetTimeout) setTimeout = nullptr;
  decltype(&::httpGetFd) getFd = nullptr;
  decltype(&::httpFlushWrite) flushWrite = nullptr;
  decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
  decltype(&::cupsGetDefault2) getDefault = nullptr;
  decltype(&::cupsGetOption) getOption = nullptr;
  decltype(&::cupsFreeDests) freeDests = nullptr;
  decltype(&::cupsCreateJob) createJob = nullptr;
  decltype(&::cupsStartDocument) startDocument = nullptr;
  decltype(&::cupsWriteRequestData) writeRequestData = nullptr;
  decltype(&::cupsFinishDocument) finishDocument = nullptr;
  decltype(&::cupsCancelJob2) cancelJob = nullptr;
  decltype(&::ippNewRequest) newRequest = nullptr;
  decltype(&::ippAddString) addString = nullptr;
  decltype(&::cupsDoRequest) doRequest = nullptr;
  decltype(&::ippFindAttribute) findAttribute = nullptr;
  decltype(&::ippGetInteger) getInteger = nullptr;
  decltype(&::ippDelete) deleteIpp = nullptr;
};

namespace {

bool findAll(void* library, CupsLibrary::Calls& c) {
  return findCall(library, "cupsServer", c.server) && findCall(library, "ippPort", c.port) &&
         findCall(library, "cupsEncryption", c.encryption) &&
         findCall(library, "cupsUser", c.user) && findCall(library, "cupsLastError", c.lastError) &&
         findCall(library, "httpConnect2", c.connect) && findCall(library, "httpClose", c.close) &&
         findCall(library, "httpSetTimeout", c.setTimeout) &&
         findCall(library, "httpGetFd", c.getFd) &&
         findCall(library, "httpFlushWrite", c.flushWrite) &&
         findCall(library, "cupsGetNamedDest", c.getNamedDest) &&
         findCall(library, "cupsGetDefault2", c.getDefault) &&
         findCall(library, "cupsGetOption", c.getOption) &&
         findCall(library, "cupsFreeDests", c.freeDests) &&
         findCall(library, "cupsCreateJob", c.createJob) &&
         findCall(library, "cupsStartDocument", c.startDocument) &&
         findCall(library, "cupsWriteRequestData", c.writeRequestData) &&
         findCall(library, "cupsFinishDocument", c.finishDocument) &&
         findCall(library, "cupsCancelJob2", c.cancelJob) &&
         findCall(library, "ippNewRequest", c.newRequest) &&
         findCall(library, "ippAddString", c.addString) &&
         findCall(library, "cupsDoRequest", c.doRequest) &&
         findCall(library, "ippFindAttribute", c.findAttribute) &&
         findCall(library, "ippGetInteger", c.getInteger) &&
         findCall(library, "ippDelete", c.deleteIpp);
}

// An answer of the service's own (not one of its errors) in the IPP sense.
bool successful(ipp_status_t status) { return status < IPP_STATUS_REDIRECTION_OTHER_SITE; }

// One connection to the service, for one job on one queue.
class CupsClient : public PrintClient {
 public:
  using Clock = std::chrono::steady_clock;

  CupsClient(const CupsLibrary::Calls& calls, WaitKeys keys)
      : calls_(calls), keys_(std::move(keys)) {}
  CupsClient(const CupsClient&) = delete;
  CupsClient& operator=(const CupsClient&) = delete;
  ~CupsClient() override {
    if (destination_) {
      calls_.freeDests(1, destination_);
    }
    if (http_) {
      calls_.close(http_);
    }
  }

  QueueLookup findQueue(const std::optional<QueueName>& queue,
                        std::chrono::milliseconds limit) override {
    limit_ = limit;
    const Clock::time_point deadline = Clock::now() + limit;
    // A service that answers wrongly can keep the library at it for ever
    // where no wait of its own runs out (a header line that never ends makes
    // it connect again and again). So a child process first asks it one
    // question on one connection, and is given up at the limit; only a
    // service that answered is asked for the queue.
    if (!answersInChild(deadline)) {
      return brokenOff_ ? QueueLookup::kBrokenOff : QueueLookup::kNoAnswer;
    }
    const AfterTheCall after{*this};
    const QueueLookup found = lookUp(queue, deadline);
    return brokenOff_ ? QueueLookup::kBrokenOff : found;
  }

  int createJob(std::string_view jobName) override {
    const AfterTheCall after{*this};
    if (!usable()) {
      return 0;
    }
    // From here every exchange has the limit for itself: the service must
    // answer, or take a byte, within it.
    openDeadline_.reset();
    calls_.setTimeout(http_, std::chrono::duration<double>(limit_).count(), &CupsClient::onSilence,
                      this);
    const Bound bound{*this};
    // The user's saved options of the queue or its instance go with the job,
    // as they go with a job of the service's own commands.
    return calls_.createJob(http_, destination_->name, std::string(jobName).c_str(),
                            destination_->num_options, destination_->options);
  }

  bool startDocument(int job, std::string_view documentName, std::string_view format) override {
    const AfterTheCall after{*this};
    const Bound bound{*this};
    return usable() &&
           calls_.startDocument(http_, destination_->name, job, std::string(documentName).c_str(),
                                std::string(format).c_str(), 1) == HTTP_STATUS_CONTINUE;
  }

  bool writeDocument(std::string_view bytes) override {
    // The library gathers request data in a buffer of its own; flushed at
    // once, the line reaches the service when it is written, and a service
    // that went away is seen at the line that meets it.
    const AfterTheCall after{*this};
    const Bound bound{*this};
    return usable() &&
           calls_.writeRequestData(http_, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE &&
           calls_.flushWrite(http_) >= 0 && !silent_;
  }

  bool finishDocument() override {
    const AfterTheCall after{*this};
    const Bound bound{*this};
    return usable() && successful(calls_.finishDocument(http_, destination_->name)) && !silent_;
  }

  JobOutcome outcome(int job) override {
    const AfterTheCall after{*this};
    if (!usable()) {
      return JobOutcome::kUnknown;
    }
    const Bound bound{*this};
    ipp_t* request = calls_.newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
    calls_.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    calls_.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     calls_.user());
    calls_.addString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "job-state");
    // The request is the library's from here.
    ipp_t* response = calls_.doRequest(http_, request, "/");
    if (response == nullptr || silent_) {
      if (response != nullptr) {
        calls_.deleteIpp(response);
      }
      return JobOutcome::kUnknown;
    }
    JobOutcome outcome = JobOutcome::kUnknown;
    if (ipp_attribute_t* state = calls_.findAttribute(response, "job-state", IPP_TAG_ENUM)) {
      const int value = calls_.getInteger(state, 0);
      outcome = value == IPP_JSTATE_ABORTED || value == IPP_JSTATE_CANCELED ? JobOutcome::kLost
                                                                            : JobOutcome::kTaken;
    }
    calls_.deleteIpp(response);
    return outcome;
  }

  bool brokenOff() const override { return brokenOff_; }

  void cancelJob(int job) override {
    const AfterTheCall after{*this};
    if (usable()) {
      const Bound bound{*this};
      calls_.cancelJob(http_, destination_->name, job, 0);
    }
  }

 private:
  // One exchange, bounded as a whole. The library's own limit is on silence
  // alone: a service that sends a byte now and then keeps it waiting for
  // ever. A watcher beside the call shuts the connection down at the
  // deadline, which ends every wait of the library's on it.
  class Bound {
   public:
    // The exchange's own limit, from now.
    explicit Bound(CupsClient& client) : Bound(client, Clock::now() + client.limit_) {}
    Bound(CupsClient& client, Clock::time_point deadline) : client_(client) {
      wake_ = ::eventfd(0, EFD_CLOEXEC);
      try {
        if (wake_ >= 0) {
          watcher_ = std::thread([this, deadline] { watch(deadline); });
          return;
        }
      } catch (const std::system_error&) {
      }
      // Nothing could watch the exchange: it is not made.
      client_.giveUp();
    }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
    ~Bound() {
      if (watcher_.joinable()) {
        const std::uint64_t done = 1;
        while (::write(wake_, &done, sizeof done) < 0 && errno == EINTR) {
        }
        watcher_.join();
      }
      if (wake_ >= 0) {
        ::close(wake_);
      }
      client_.giveBackKeys(typed_);
    }

   private:
    void watch(Clock::time_point deadline) {
      for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
          client_.giveUp();
          return;
        }
        pollfd fds[2] = {{wake_, POLLIN, 0}, {client_.keys_.fd, POLLIN, 0}};
        const int ready = ::poll(fds, client_.keys_.fd >= 0 ? 2 : 1,
                                 static_cast<int>(std::min<long long>(left, kLongestPollMs)));
        if (ready > 0 && fds[0].revents != 0) {
          return;
        }
        if (ready > 0 && fds[1].revents != 0 && client_.readKeys(typed_)) {
          client_.giveUp();
          return;
        }
      }
    }

    CupsClient& client_;
    int wake_ = -1;
    std::thread watcher_;
    std::string typed_;
  };

  // Reads what the keyboard has into `typed`; true at a Ctrl-C, which
  // breaks the wait off. A keyboard that cannot be read is no longer
  // watched.
  bool readKeys(std::string& typed) {
    char buffer[256];
    const ssize_t n = ::read(keys_.fd, buffer, sizeof buffer);
    if (n <= 0) {
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        keys_.fd = -1;
      }
      return false;
    }
    typed.append(buffer, static_cast<std::size_t>(n));
    if (std::string_view(buffer, static_cast<std::size_t>(n)).find(kCtrlC) ==
        std::string_view::npos) {
      return false;
    }
    brokenOff_ = true;
    return true;
  }

  // Keys typed during a wait are the keyboard's again, for the prompts to
  // come.
  void giveBackKeys(const std::string& typed) {
    if (!typed.empty() && keys_.giveBack) {
      keys_.giveBack(typed);
    }
  }

  // The exchange ran out of time: the connection is shut down under the
  // library, and it cannot make another until the call returns.
  void giveUp() {
    silent_ = true;
    refuseNewDescriptors();
    const int fd = http_ != nullptr ? calls_.getFd(http_) : -1;
    if (fd >= 0) {
      ::shutdown(fd, SHUT_RDWR);
    }
  }

  // Connects and finds the queue, every wait weighed against the deadline.
  QueueLookup lookUp(const std::optional<QueueName>& queue, Clock::time_point deadline) {
    openDeadline_ = deadline;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return QueueLookup::kNoAnswer;
    }
    // cupsServer() is CUPS_SERVER, else the user's and the system's
    // client.conf, else the local service; a name starting with "/" is its
    // Unix socket.
    http_ = calls_.connect(calls_.server(), calls_.port(), nullptr, AF_UNSPEC, calls_.encryption(),
                           1, static_cast<int>(left.count()), nullptr);
    if (http_ == nullptr) {
      return QueueLookup::kNoAnswer;
    }
    // The service's silence is weighed against the deadline each second,
    // and the whole of the search against it as well.
    calls_.setTimeout(http_, kOpenLookSeconds, &CupsClient::onSilence, this);
    const Bound bound{*this, deadline};
    const char* name = queue ? queue->name.c_str() : nullptr;
    const char* instance = queue && !queue->instance.empty() ? queue->instance.c_str() : nullptr;
    destination_ = calls_.getNamedDest(http_, name, instance);
    if (destination_ == nullptr) {
      if (silent_ || !answered()) {
        return QueueLookup::kNoAnswer;
      }
      if (queue) {
        return QueueLookup::kMissing;
      }
      // No default found: either none is named anywhere, or the one the
      // user named (LPDEST, PRINTER, lpoptions) is no queue of the service.
      const char* named = calls_.getDefault(http_);
      if (silent_ || !answered()) {
        return QueueLookup::kNoAnswer;
      }
      return named != nullptr && *named != '\0' ? QueueLookup::kMissing : QueueLookup::kNoDefault;
    }
    if (silent_) {
      return QueueLookup::kNoAnswer;
    }
    const char* accepting = calls_.getOption("printer-is-accepting-jobs", destination_->num_options,
                                             destination_->options);
    if (accepting != nullptr && std::string_view(accepting) == "false") {
      return QueueLookup::kNotAccepting;
    }
    return QueueLookup::kAccepting;
  }

  // Whether the service gives a proper answer to one request that any
  // service answers, whatever its queues, on one connection: this process
  // cannot make another (its descriptors end at this one's), so the
  // library cannot go on connecting again. For the child process only.
  bool answersOnOneConnection(Clock::time_point deadline) {
    openDeadline_ = deadline;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    http_ = calls_.connect(calls_.server(), calls_.port(), nullptr, AF_UNSPEC, calls_.encryption(),
                           1, static_cast<int>(std::max<long long>(left.count(), 1)), nullptr);
    if (http_ == nullptr) {
      return false;
    }
    calls_.setTimeout(http_, kOpenLookSeconds, &CupsClient::onSilence, this);
    refuseNewDescriptors();
    ipp_t* response = calls_.doRequest(http_, calls_.newRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    if (response == nullptr) {
      return false;
    }
    calls_.deleteIpp(response);
    return !silent_ && answered();
  }

  // answersOnOneConnection in a child process of its own, killed at the
  // deadline.
  bool answersInChild(Clock::time_point deadline) {
    int result[2];
    if (pipe2(result, O_CLOEXEC) != 0) {
      return false;
    }
    const pid_t child = fork();
    if (child < 0) {
      ::close(result[0]);
      ::close(result[1]);
      return false;
    }
    if (child == 0) {
      // Only the question, then _exit: nothing of the program's own runs here.
      ::close(result[0]);
      CupsClient trial(calls_, WaitKeys{});
      const char answered = trial.answersOnOneConnection(deadline) ? 'y' : 'n';
      [[maybe_unused]] const ssize_t written = ::write(result[1], &answered, 1);
      _exit(0);
    }
    ::close(result[1]);
    bool answered = false;
    std::string typed;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd fds[2] = {{result[0], POLLIN, 0}, {keys_.fd, POLLIN, 0}};
      const int ready = left > 0 ? ::poll(fds, keys_.fd >= 0 ? 2 : 1, static_cast<int>(left)) : 0;
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready > 0 && fds[0].revents == 0) {
        if (readKeys(typed)) {
          break;
        }
        continue;
      }
      char byte = 0;
      answered = ready > 0 && ::read(result[0], &byte, 1) == 1 && byte == 'y';
      break;
    }
    giveBackKeys(typed);
    ::close(result[0]);
    ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return answered;
  }

  // The library waited the time set without a byte: go on waiting only
  // while the open's limit allows; in the printout, give up.
  static int onSilence(http_t*, void* data) {
    auto* self = static_cast<CupsClient*>(data);
    if (self->openDeadline_ && Clock::now() < *self->openDeadline_) {
      return 1;
    }
    self->silent_ = true;
    // The library would connect again and wait as long again, more than
    // once: until the call returns, it can have no new descriptor.
    self->refuseNewDescriptors();
    return 0;
  }

  // Every number below the connection's is taken, so a new descriptor would
  // be the connection's own number again, or higher: refused.
  void refuseNewDescriptors() {
    const std::lock_guard<std::mutex> lock(descriptorLimit_);
    rlimit limit{};
    if (loweredFrom_ || http_ == nullptr || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
      return;
    }
    const int fd = calls_.getFd(http_);
    if (fd <= 0) {
      return;
    }
    loweredFrom_ = limit;
    limit.rlim_cur = static_cast<rlim_t>(fd);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }

  // The descriptor limit as it was, once a call that was given up returns.
  void allowDescriptors() {
    const std::lock_guard<std::mutex> lock(descriptorLimit_);
    if (loweredFrom_) {
      ::setrlimit(RLIMIT_NOFILE, &*loweredFrom_);
      loweredFrom_.reset();
    }
  }

  struct AfterTheCall {
    CupsClient& client;
    ~AfterTheCall() { client.allowDescriptors(); }
  };

  // A service that let an exchange run out of time gets no further ones:
  // each would wait as long again.
  bool usable() const { return http_ != nullptr && destination_ != nullptr && !silent_; }

  bool answered() const { return calls_.lastError() < IPP_STATUS_ERROR_INTERNAL; }

  const CupsLibrary::Calls& calls_;
  WaitKeys keys_;
  // Set by the watcher of an exchange, read once it has ended.
  bool brokenOff_ = false;
  http_t* http_ = nullptr;
  cups_dest_t* destination_ = nullptr;
  std::chrono::milliseconds limit_{0};
  std::optional<Clock::time_point> openDeadline_;
  // Set by the watcher of an exchange as well as by the library's call.
  std::atomic<bool> silent_ = false;
  std::mutex descriptorLimit_;
  std::optional<rlimit> loweredFrom_;
};

}  // namespace

CupsLibrary::CupsLibrary() = default;
CupsLibrary::~CupsLibrary() = default;

std::unique_ptr<PrintClient> CupsLibrary::newClient(WaitKeys keys) {
  if (!tried_) {
    tried_ = true;
    // Never closed: the library keeps per-thread state until the process
    // ends.
    if (void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL)) {
      auto calls = std::make_unique<Calls>();
      if (findAll(library, *calls)) {
        calls_ = std::move(calls);
      }
    }
  }
  if (!calls_) {
    return nullptr;
  }
  return std::make_unique<CupsClient>(*calls_, std::move(keys));
}

}  // namespace rp
