#include "platform/linux/cups_print_client.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <string>
#include <string_view>

namespace rp {

namespace {

constexpr const char* kLibraryName = "libcups.so.2";
// As long as the library waits for a server by itself.
constexpr int kConnectTimeoutMs = 30000;

}  // namespace

// The library's calls, by the types its header declares them with, so that
// a call made through a pointer is checked like a direct one.
struct CupsLibrary::Calls {
  decltype(&::cupsServer) server = nullptr;
  decltype(&::ippPort) port = nullptr;
  decltype(&::cupsEncryption) encryption = nullptr;
  decltype(&::httpConnect2) connect = nullptr;
  decltype(&::httpClose) close = nullptr;
  decltype(&::httpFlushWrite) flushWrite = nullptr;
  decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
  decltype(&::cupsFreeDests) freeDests = nullptr;
  decltype(&::cupsCreateJob) createJob = nullptr;
  decltype(&::cupsStartDocument) startDocument = nullptr;
  decltype(&::cupsWriteRequestData) writeRequestData = nullptr;
  decltype(&::cupsFinishDocument) finishDocument = nullptr;
  decltype(&::cupsCancelJob2) cancelJob = nullptr;
};

namespace {

template <typename Call>
bool find(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(::dlsym(library, name));
  return call != nullptr;
}

bool findAll(void* library, CupsLibrary::Calls& c) {
  return find(library, "cupsServer", c.server) && find(library, "ippPort", c.port) &&
         find(library, "cupsEncryption", c.encryption) &&
         find(library, "httpConnect2", c.connect) && find(library, "httpClose", c.close) &&
         find(library, "httpFlushWrite", c.flushWrite) &&
         find(library, "cupsGetNamedDest", c.getNamedDest) &&
         find(library, "cupsFreeDests", c.freeDests) &&
         find(library, "cupsCreateJob", c.createJob) &&
         find(library, "cupsStartDocument", c.startDocument) &&
         find(library, "cupsWriteRequestData", c.writeRequestData) &&
         find(library, "cupsFinishDocument", c.finishDocument) &&
         find(library, "cupsCancelJob2", c.cancelJob);
}

// One connection to the service, for one job on one queue.
class CupsClient : public PrintClient {
 public:
  explicit CupsClient(const CupsLibrary::Calls& calls) : calls_(calls) {}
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

  bool connect() override {
    // cupsServer() is CUPS_SERVER, else the user's and the system's
    // client.conf, else the local service; a name starting with "/" is its
    // Unix socket.
    http_ = calls_.connect(calls_.server(), calls_.port(), nullptr, AF_UNSPEC, calls_.encryption(),
                           1, kConnectTimeoutMs, nullptr);
    return http_ != nullptr;
  }

  bool findQueue(const std::optional<QueueName>& queue) override {
    const char* name = queue ? queue->name.c_str() : nullptr;
    const char* instance = queue && !queue->instance.empty() ? queue->instance.c_str() : nullptr;
    destination_ = calls_.getNamedDest(http_, name, instance);
    return destination_ != nullptr;
  }

  int createJob(std::string_view jobName) override {
    // The user's saved options of the queue or its instance go with the job,
    // as they go with a job of the service's own commands.
    return calls_.createJob(http_, destination_->name, std::string(jobName).c_str(),
                            destination_->num_options, destination_->options);
  }

  bool startDocument(int job, std::string_view documentName, std::string_view format) override {
    return calls_.startDocument(http_, destination_->name, job, std::string(documentName).c_str(),
                                std::string(format).c_str(), 1) == HTTP_STATUS_CONTINUE;
  }

  bool writeDocument(std::string_view bytes) override {
    // The library gathers request data in a buffer of its own; flushed at
    // once, each byte reaches the service when it is written, and a service
    // that went away is seen at the byte that meets it.
    return calls_.writeRequestData(http_, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE &&
           calls_.flushWrite(http_) >= 0;
  }

  void finishDocument() override { calls_.finishDocument(http_, destination_->name); }

  void cancelJob(int job) override { calls_.cancelJob(http_, destination_->name, job, 0); }

 private:
  const CupsLibrary::Calls& calls_;
  http_t* http_ = nullptr;
  cups_dest_t* destination_ = nullptr;
};

}  // namespace

CupsLibrary::CupsLibrary() = default;
CupsLibrary::~CupsLibrary() = default;

std::unique_ptr<PrintClient> CupsLibrary::newClient() {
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
  return std::make_unique<CupsClient>(*calls_);
}

}  // namespace rp
