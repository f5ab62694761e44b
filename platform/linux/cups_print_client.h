#pragma once

#include <memory>

#include "platform/linux/print_client.h"

namespace rp {

// The print service's client library, libcups.so.2, loaded with dlopen when
// a printout first goes to a queue and kept for the rest of the run. A
// program that never prints a queue never maps it, nor the thirty-odd
// libraries it brings along.
class CupsLibrary {
 public:
  CupsLibrary();
  ~CupsLibrary();
  CupsLibrary(const CupsLibrary&) = delete;
  CupsLibrary& operator=(const CupsLibrary&) = delete;

  // Nothing when the library or one of its calls cannot be found. A Ctrl-C
  // among the keys breaks off a wait for the service.
  std::unique_ptr<PrintClient> newClient(WaitKeys keys);

  struct Calls;

 private:
  std::unique_ptr<Calls> calls_;
  bool tried_ = false;
};

}  // namespace rp
